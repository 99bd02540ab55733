#include "lab/linefile.h"

#include <cerrno>
#include <cstring>
#include <wx/intl.h>

#include "platform/filecalls.h"
#include "util/log.h"
#include "util/wruntimeerror.h"

namespace Lab {

LineFile::LineFile(const wxString& path, Start start) : path_(path) {
    fd_ = PlatformFiles::OpenForAppending(PlatformFiles::NativePath(path), start == Start::Truncate);
    if (fd_ < 0)
        Fail();
    const int64_t size = PlatformFiles::Size(fd_);
    wasEmpty_ = size <= 0;
    // A line cut short by an earlier crash keeps its own line: the next one
    // starts on a fresh line instead of being glued onto it.
    char last = '\n';
    if (!wasEmpty_ && PlatformFiles::ReadByteAt(fd_, size - 1, &last) && last != '\n')
        pending_ = "\n";
}

LineFile::~LineFile() {
    if (fd_ >= 0)
        PlatformFiles::Close(fd_);
}

void LineFile::Append(const std::string& text) {
    const std::string line = pending_ + text;
    const int64_t before = PlatformFiles::Size(fd_);
    if (!PlatformFiles::WriteAll(fd_, line.data(), line.size())) {
        const int error = errno;
        // Half a line would spoil the file for every reader after it.
        if (before >= 0 && PlatformFiles::Size(fd_) != before && PlatformFiles::Truncate(fd_, before) != 0)
            VEMO_LOG("lab", "Lab::LineFile::Append")("Cannot cut back a partial line in %s", path_);
        errno = error;
        Fail();
    }
    pending_.clear();
    if (PlatformFiles::Sync(fd_) != 0)
        Fail();
}

void LineFile::Fail() const {
    VEMO_LOG("lab", "Lab::LineFile")("Cannot write %s: %s", path_, wxString::FromUTF8(std::strerror(errno)));
    throw wruntime_error(wxString::Format(_("Cannot write the file %s."), path_));
}

}  // namespace Lab
