#include "util/atomicfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/translation.h>

#include "util/wruntimeerror.h"

namespace {

// A file that replaces another keeps its permissions; a new one gets the
// usual rw-r--r-- instead of mkstemp's owner-only mode.
mode_t ModeFor(const char* path) {
    struct stat info;
    if (stat(path, &info) == 0)
        return info.st_mode & 07777;
    return 0644;
}

bool WriteAll(int fd, const std::string& contents) {
    const char* data = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        const ssize_t written = write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

[[noreturn]] void WriteFailed(const std::string& temporary, int error) {
    unlink(temporary.c_str());
    throw wruntime_error(wxString::Format(_("The parameter file could not be written: %s"),
                                          wxString(std::strerror(error), wxConvLibc)));
}

}  // namespace

void WriteFileAtomically(const wxString& path, const std::string& contents) {
    const wxCharBuffer narrow = path.mb_str(wxConvLibc);
    const std::string target = narrow.data() ? narrow.data() : "";
    std::string temporary = target + ".XXXXXX";
    const int fd = target.empty() ? -1 : mkstemp(&temporary[0]);
    if (fd < 0)
        throw std::runtime_error("XML_ERROR_FILE_COULD_NOT_BE_OPENED");
    const bool ok = fchmod(fd, ModeFor(target.c_str())) == 0 && WriteAll(fd, contents) && fsync(fd) == 0;
    const int error = errno;
    if (close(fd) != 0 && ok)
        WriteFailed(temporary, errno);
    if (!ok)
        WriteFailed(temporary, error);
    if (rename(temporary.c_str(), target.c_str()) != 0)
        WriteFailed(temporary, errno);
}
