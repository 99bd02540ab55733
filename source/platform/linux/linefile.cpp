#include "lab/linefile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/intl.h>

#include "util/log.h"
#include "util/wruntimeerror.h"

namespace Lab {

LineFile::LineFile(const wxString& path, Start start) : path_(path) {
    const int mode = O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | (start == Start::Truncate ? O_TRUNC : 0);
    fd_ = ::open(path.fn_str(), mode, 0666);
    if (fd_ < 0)
        Fail();
    struct stat info = {};
    wasEmpty_ = ::fstat(fd_, &info) != 0 || info.st_size == 0;
    // A line cut short by an earlier crash keeps its own line: the next one
    // starts on a fresh line instead of being glued onto it.
    char last = '\n';
    if (!wasEmpty_ && ::pread(fd_, &last, 1, info.st_size - 1) == 1 && last != '\n')
        pending_ = "\n";
}

LineFile::~LineFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

void LineFile::Append(const std::string& text) {
    const std::string line = pending_ + text;
    const off_t before = ::lseek(fd_, 0, SEEK_END);
    ssize_t written;
    do
        written = ::write(fd_, line.data(), line.size());
    while (written < 0 && errno == EINTR);
    if (written != static_cast<ssize_t>(line.size())) {
        // Half a line would spoil the file for every reader after it.
        if (written > 0 && before >= 0 && ::ftruncate(fd_, before) != 0)
            VEMO_LOG("lab", "Lab::LineFile::Append")("Cannot cut back a partial line in %s", path_);
        Fail();
    }
    pending_.clear();
    if (::fdatasync(fd_) != 0)
        Fail();
}

void LineFile::Fail() const {
    VEMO_LOG("lab", "Lab::LineFile")("Cannot write %s: %s", path_, wxString::FromUTF8(std::strerror(errno)));
    throw wruntime_error(wxString::Format(_("Cannot write the file %s."), path_));
}

}  // namespace Lab
