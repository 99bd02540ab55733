#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <wx/string.h>

// The file calls that differ between the systems, for the atomic file
// replacement (util/atomicfile.cpp), the record files (lab/linefile.cpp) and
// the log file: POSIX on Linux, the C runtime's and Win32's on Windows.
// Paths are narrow strings as NativePath makes them (the locale's encoding
// on Linux, UTF-8 on Windows, where each call takes them as UTF-16); files
// are C runtime descriptors. Failures return -1 (or false) with errno set.
namespace PlatformFiles {

// The path as the calls below take it; empty when it cannot be written so.
std::string NativePath(const wxString& path);

// The file a replacement must replace: on Linux a path whose last part is a
// symbolic link names the file it points to (the link stays); 0 or errno.
int ReplacementTarget(const std::string& path, std::string* target);
// 0 when the user may write the file or it does not exist yet, else errno:
// a rename needs only the folder's permission, but a file the user may
// not write must not be replaced.
int CheckWritable(const std::string& path);
// Creates a file no other writer has beside target, with the permissions
// target has (or a new file would get); its descriptor, or -1.
int CreateTemporaryBeside(const std::string& target, std::string* temporary);
// Writes everything, going on after interruptions; false on failure.
bool WriteAll(int fd, const char* data, size_t size);
// Flushes the file's data and size to the disk.
int Sync(int fd);
int Close(int fd);
// Puts from in the place of to in one step, written through to the disk.
int Replace(const char* from, const char* to);
void Remove(const std::string& path);

// A file opened for appending whole lines (created when missing, emptied
// first when truncate), not inherited by programs the process starts.
int OpenForAppending(const std::string& path, bool truncate);
// The file's size, or -1.
int64_t Size(int fd);
// Reads one byte at offset; false when there is none.
bool ReadByteAt(int fd, int64_t offset, char* byte);
// Cuts the file back to size.
int Truncate(int fd, int64_t size);
// Flushes the file's data to the disk (its times may follow later).
int SyncData(int fd);

// The log file of a run, opened for appending, that another program may
// read and that the next run may rename while this one still writes to it
// (the log folder may be shared by all users of the machine); null when it
// cannot be opened.
FILE* OpenLog(const std::string& path);

}  // namespace PlatformFiles
