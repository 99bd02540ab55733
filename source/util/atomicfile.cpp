/*
 * Writes a file through a temporary file beside the target, flushes it and renames it over the
 * target, taking the flush and rename calls from a replaceable set. Failures before the temporary
 * exists throw an Open-stage error; later ones remove the temporary and throw a Write-stage error.
 */
#include "util/atomicfile.h"

#include <cerrno>

#include "platform/filecalls.h"

namespace {

AtomicFileCalls g_calls{&PlatformFiles::Sync, &PlatformFiles::Replace};

[[noreturn]] void NotOpened(int error) {
    throw AtomicFileError(AtomicFileError::Stage::Open, error);
}

[[noreturn]] void WriteFailed(const std::string& temporary, int error) {
    PlatformFiles::Remove(temporary);
    throw AtomicFileError(AtomicFileError::Stage::Write, error);
}

}  // namespace

AtomicFileCalls SetAtomicFileCalls(const AtomicFileCalls& calls) {
    const AtomicFileCalls previous = g_calls;
    g_calls = calls;
    return previous;
}

void WriteFileAtomically(const wxString& path, const std::string& contents) {
    const std::string native = PlatformFiles::NativePath(path);
    if (native.empty())
        NotOpened(0);
    std::string target;
    if (const int error = PlatformFiles::ReplacementTarget(native, &target))
        NotOpened(error);
    if (const int error = PlatformFiles::CheckWritable(target))
        NotOpened(error);
    std::string temporary;
    const int fd = PlatformFiles::CreateTemporaryBeside(target, &temporary);
    if (fd < 0)
        NotOpened(errno);
    const bool ok = PlatformFiles::WriteAll(fd, contents.data(), contents.size()) && g_calls.fsync(fd) == 0;
    // errno is kept here because Close may change it; a Close failure is reported only when
    // writing and flushing had succeeded.
    const int error = errno;
    if (PlatformFiles::Close(fd) != 0 && ok)
        WriteFailed(temporary, errno);
    if (!ok)
        WriteFailed(temporary, error);
    if (g_calls.rename(temporary.c_str(), target.c_str()) != 0)
        WriteFailed(temporary, errno);
}
