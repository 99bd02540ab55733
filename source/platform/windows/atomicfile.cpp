#include "util/atomicfile.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <stdexcept>
#include <sys/stat.h>
#include <windows.h>

namespace {

// Paths cross the calls below as UTF-8; the system takes them as UTF-16.
std::wstring Wide(const char* utf8) {
    return wxString::FromUTF8(utf8).ToStdWstring();
}

// Replaces the target in one step; the file system writes the rename
// through before returning, as fsync of the folder does on Linux.
int ReplaceFile(const char* from, const char* to) {
    if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return -1;
}

AtomicFileCalls g_calls{&::_commit, &ReplaceFile};

[[noreturn]] void NotOpened(int error) {
    throw AtomicFileError(AtomicFileError::Stage::Open, error);
}

// Replacing through a rename needs only the folder's permission; the user
// must also be allowed to write the file itself (a read-only file refuses).
void RequireWritable(const std::wstring& path) {
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND)
        NotOpened(error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? EACCES : 0);
}

// A new file beside the target that no other writer has: the process id and
// a counter make the name, CREATE_NEW (O_EXCL) makes sure of it.
int CreateTemporary(const std::string& target, std::string* temporary) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        *temporary = target + "." + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
        const int fd = _wopen(Wide(temporary->c_str()).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                              _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

bool WriteAll(int fd, const std::string& contents) {
    const char* data = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        const int written = _write(fd, data, static_cast<unsigned>(left));
        if (written <= 0)
            return false;
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

[[noreturn]] void WriteFailed(const std::string& temporary, int error) {
    _wunlink(Wide(temporary.c_str()).c_str());
    throw AtomicFileError(AtomicFileError::Stage::Write, error);
}

}  // namespace

AtomicFileCalls SetAtomicFileCalls(const AtomicFileCalls& calls) {
    const AtomicFileCalls previous = g_calls;
    g_calls = calls;
    return previous;
}

// Windows has no symbolic links in ordinary use and no mode bits beyond
// read-only: a replaced file takes the folder's inherited permissions, as a
// file written in place would.
void WriteFileAtomically(const wxString& path, const std::string& contents) {
    if (path.empty())
        NotOpened(0);
    const std::string target = path.utf8_string();
    RequireWritable(path.ToStdWstring());
    std::string temporary;
    const int fd = CreateTemporary(target, &temporary);
    if (fd < 0)
        NotOpened(errno);
    const bool ok = WriteAll(fd, contents) && g_calls.fsync(fd) == 0;
    const int error = errno;
    if (_close(fd) != 0 && ok)
        WriteFailed(temporary, errno);
    if (!ok)
        WriteFailed(temporary, error);
    if (g_calls.rename(temporary.c_str(), target.c_str()) != 0)
        WriteFailed(temporary, errno);
}
