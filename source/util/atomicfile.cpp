#include "util/atomicfile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

AtomicFileCalls g_calls{&::fsync, &::rename};

constexpr const char* kNotOpened = "XML_ERROR_FILE_COULD_NOT_BE_OPENED";

std::string SystemReason(int error) {
    return error ? std::strerror(error) : std::string();
}

[[noreturn]] void NotOpened(int error) {
    throw AtomicFileError(AtomicFileError::Stage::Open, error);
}

// As the kernel's own limit on links followed in one lookup.
constexpr int kMaxLinks = 40;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a path names once every symbolic link in its last part is
// followed; the path itself when it is no link. A dangling link names the
// file it would create.
std::string FollowLinks(std::string path) {
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        char target[PATH_MAX];
        const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
        if (length < 0)
            return path;
        const std::string next(target, static_cast<size_t>(length));
        path = next.front() == '/' ? next : FolderOf(path) + next;
    }
    NotOpened(ELOOP);
}

// The creation mask without changing it (umask() would, for every thread).
mode_t CurrentUmask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

// A file that replaces another keeps its permissions; a new one gets what
// creating it would give instead of mkstemp's owner-only mode.
mode_t ModeFor(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0)
        return info.st_mode & 07777;
    return 0666 & ~CurrentUmask();
}

// Replacing through a rename needs only the folder's permission; the user
// must also be allowed to write the file itself.
void RequireWritable(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        return;
    }
    if (errno != ENOENT)
        NotOpened(errno);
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
    throw AtomicFileError(AtomicFileError::Stage::Write, error);
}

}  // namespace

AtomicFileError::AtomicFileError(Stage stage, int error)
    : std::runtime_error(stage == Stage::Open ? std::string(kNotOpened) : SystemReason(error)),
      stage_(stage),
      error_(error) {}

wxString AtomicFileError::Reason() const {
    return wxString(SystemReason(error_).c_str(), wxConvLibc);
}

AtomicFileCalls SetAtomicFileCalls(const AtomicFileCalls& calls) {
    const AtomicFileCalls previous = g_calls;
    g_calls = calls;
    return previous;
}

void WriteFileAtomically(const wxString& path, const std::string& contents) {
    const wxCharBuffer narrow = path.mb_str(wxConvLibc);
    if (!narrow.data() || !*narrow.data())
        NotOpened(0);
    const std::string target = FollowLinks(narrow.data());
    RequireWritable(target);
    std::string temporary = target + ".XXXXXX";
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0)
        NotOpened(errno);
    const bool ok = fchmod(fd, ModeFor(target)) == 0 && WriteAll(fd, contents) && g_calls.fsync(fd) == 0;
    const int error = errno;
    if (close(fd) != 0 && ok)
        WriteFailed(temporary, errno);
    if (!ok)
        WriteFailed(temporary, error);
    if (g_calls.rename(temporary.c_str(), target.c_str()) != 0)
        WriteFailed(temporary, errno);
}
