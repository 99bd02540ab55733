#include "platform/filecalls.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace PlatformFiles {

namespace {

// As the kernel's own limit on links followed in one lookup.
constexpr int kMaxLinks = 40;

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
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

}  // namespace

std::string NativePath(const wxString& path) {
    const wxCharBuffer narrow = path.mb_str(wxConvLibc);
    return narrow.data() ? std::string(narrow.data()) : std::string();
}

// A dangling link names the file it would create.
int ReplacementTarget(const std::string& path, std::string* target) {
    *target = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat info;
        if (lstat(target->c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return 0;
        char link[PATH_MAX];
        const ssize_t length = readlink(target->c_str(), link, sizeof link - 1);
        if (length < 0)
            return 0;
        const std::string next(link, static_cast<size_t>(length));
        *target = next.front() == '/' ? next : FolderOf(*target) + next;
    }
    return ELOOP;
}

int CheckWritable(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        return 0;
    }
    return errno == ENOENT ? 0 : errno;
}

int CreateTemporaryBeside(const std::string& target, std::string* temporary) {
    *temporary = target + ".XXXXXX";
    const int fd = mkostemp(&(*temporary)[0], O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (fchmod(fd, ModeFor(target)) != 0) {
        const int error = errno;
        close(fd);
        unlink(temporary->c_str());
        errno = error;
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

int Sync(int fd) {
    return fsync(fd);
}

int Close(int fd) {
    return close(fd);
}

int Replace(const char* from, const char* to) {
    return rename(from, to);
}

void Remove(const std::string& path) {
    unlink(path.c_str());
}

int OpenForAppending(const std::string& path, bool truncate) {
    return open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | (truncate ? O_TRUNC : 0), 0666);
}

int64_t Size(int fd) {
    struct stat info = {};
    return fstat(fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

bool ReadByteAt(int fd, int64_t offset, char* byte) {
    return pread(fd, byte, 1, static_cast<off_t>(offset)) == 1;
}

int Truncate(int fd, int64_t size) {
    return ftruncate(fd, static_cast<off_t>(size));
}

int SyncData(int fd) {
    return fdatasync(fd);
}

// Renaming an open file is always possible here; the file the next run
// moves aside goes on taking this run's lines.
FILE* OpenLog(const std::string& path) {
    return fopen(path.c_str(), "ae");
}

}  // namespace PlatformFiles
