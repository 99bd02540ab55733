#include "platform/filecalls.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

namespace PlatformFiles {

namespace {

// A virus scanner, the search indexer or a synchronised folder opens a
// freshly written file for a moment; the replacement waits that out.
constexpr int kReplaceAttempts = 20;
constexpr DWORD kReplacePauseMs = 50;

std::wstring Wide(const std::string& utf8) {
    return wxString::FromUTF8(utf8.c_str()).ToStdWstring();
}

int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        default: return EIO;
    }
}

bool HeldByAnother(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
}

}  // namespace

std::string NativePath(const wxString& path) {
    return path.utf8_string();
}

// Windows has no symbolic links in ordinary use: the path is the file.
int ReplacementTarget(const std::string& path, std::string* target) {
    *target = path;
    return 0;
}

// Opening for writing asks the system's access check (a read-only file
// refuses); another program's open handle is no reason to refuse here.
int CheckWritable(const std::string& path) {
    const HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return 0;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_SHARING_VIOLATION)
        return 0;
    return error == ERROR_ACCESS_DENIED ? EACCES : ErrnoOf(error);
}

// The process id and a counter make the name, O_EXCL makes sure no other
// writer has it. A file written in place would take the folder's inherited
// permissions, and so does this one.
int CreateTemporaryBeside(const std::string& target, std::string* temporary) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporary = target + "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
        const int fd = _wopen(Wide(*temporary).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                              _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const int written = _write(fd, data, static_cast<unsigned>(size));
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

int Sync(int fd) {
    return _commit(fd);
}

int Close(int fd) {
    return _close(fd);
}

// The file system writes the rename through before returning, as fsync of
// the folder does on Linux. A target another program holds for a moment
// is tried again for up to a second.
int Replace(const char* from, const char* to) {
    const std::wstring source = Wide(from), target = Wide(to);
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
        if (attempt > 0)
            Sleep(kReplacePauseMs);
        if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return 0;
        error = GetLastError();
        if (!HeldByAnother(error))
            break;
    }
    errno = ErrnoOf(error);
    return -1;
}

void Remove(const std::string& path) {
    _wunlink(Wide(path).c_str());
}

// Binary mode: a line keeps its line feed as written, with no CR added.
int OpenForAppending(const std::string& path, bool truncate) {
    const int mode = _O_RDWR | _O_CREAT | _O_APPEND | _O_BINARY | _O_NOINHERIT | (truncate ? _O_TRUNC : 0);
    return _wopen(Wide(path).c_str(), mode, _S_IREAD | _S_IWRITE);
}

int64_t Size(int fd) {
    const __int64 position = _lseeki64(fd, 0, SEEK_CUR);
    const __int64 size = _lseeki64(fd, 0, SEEK_END);
    if (position >= 0)
        _lseeki64(fd, position, SEEK_SET);
    return size;
}

bool ReadByteAt(int fd, int64_t offset, char* byte) {
    return _lseeki64(fd, offset, SEEK_SET) == offset && _read(fd, byte, 1) == 1;
}

int Truncate(int fd, int64_t size) {
    return _chsize_s(fd, size) == 0 ? 0 : -1;
}

int SyncData(int fd) {
    return _commit(fd);
}

// Shared for deleting too, so that the next run (another user's, in a root
// folder all users share) can move this log aside while it is written; the
// C runtime's own open would refuse that rename.
FILE* OpenLog(const std::string& path) {
    const HANDLE handle = CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = ErrnoOf(GetLastError());
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_APPEND | _O_TEXT);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    FILE* file = _fdopen(fd, "a");
    if (!file)
        _close(fd);
    return file;
}

}  // namespace PlatformFiles
