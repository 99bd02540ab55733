#include "lab/linefile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <wx/intl.h>

#include "util/log.h"
#include "util/wruntimeerror.h"

namespace Lab {

// The C runtime's binary-mode file calls: a line keeps its line feed as
// written (no CR added) and _commit flushes it to the disk.
LineFile::LineFile(const wxString& path, Start start) : path_(path) {
    const int mode = _O_RDWR | _O_CREAT | _O_APPEND | _O_BINARY | _O_NOINHERIT | (start == Start::Truncate ? _O_TRUNC : 0);
    fd_ = _wopen(path.wc_str(), mode, _S_IREAD | _S_IWRITE);
    if (fd_ < 0)
        Fail();
    const __int64 size = _lseeki64(fd_, 0, SEEK_END);
    wasEmpty_ = size <= 0;
    // A line cut short by an earlier crash keeps its own line: the next one
    // starts on a fresh line instead of being glued onto it.
    char last = '\n';
    if (!wasEmpty_ && _lseeki64(fd_, size - 1, SEEK_SET) == size - 1 && _read(fd_, &last, 1) == 1 && last != '\n')
        pending_ = "\n";
}

LineFile::~LineFile() {
    if (fd_ >= 0)
        _close(fd_);
}

void LineFile::Append(const std::string& text) {
    const std::string line = pending_ + text;
    const __int64 before = _lseeki64(fd_, 0, SEEK_END);
    const int written = _write(fd_, line.data(), static_cast<unsigned>(line.size()));
    if (written != static_cast<int>(line.size())) {
        // Half a line would spoil the file for every reader after it.
        if (written > 0 && before >= 0 && _chsize_s(fd_, before) != 0)
            VEMO_LOG("lab", "Lab::LineFile::Append")("Cannot cut back a partial line in %s", path_);
        Fail();
    }
    pending_.clear();
    if (_commit(fd_) != 0)
        Fail();
}

void LineFile::Fail() const {
    VEMO_LOG("lab", "Lab::LineFile")("Cannot write %s: %s", path_, wxString::FromUTF8(std::strerror(errno)));
    throw wruntime_error(wxString::Format(_("Cannot write the file %s."), path_));
}

}  // namespace Lab
