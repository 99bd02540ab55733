#pragma once

#include <stdexcept>
#include <string>
#include <wx/string.h>

// Replaces the file at path with contents so that a reader, a crash or a
// full disk never finds it half written: the data goes to a temporary file
// in the same folder, is flushed to the disk and then renamed over path.
// On failure the temporary file is removed and path is as it was.
//
// The replacement behaves as writing the file in place would: a path that
// is a symbolic link replaces the file it points to and the link stays; a
// file the user may not write is refused; the new file keeps the old one's
// mode, and a file that did not exist gets the mode a new file gets (0666
// less the umask).
//
// Throws AtomicFileError; each caller tells the user in its own words.
void WriteFileAtomically(const wxString& path, const std::string& contents);

// Why a file was not replaced. what() is "XML_ERROR_FILE_COULD_NOT_BE_OPENED"
// (the parameter file's own error name) when the file may not be written or
// its folder takes no new file, and the system's reason when the data could
// not be written, flushed or put in place.
class AtomicFileError : public std::runtime_error {
public:
    enum class Stage { Open, Write };
    AtomicFileError(Stage stage, int error);

    Stage GetStage() const { return stage_; }
    // The system's reason (strerror, in the user's language); empty when
    // the system gave none.
    wxString Reason() const;

private:
    Stage stage_;
    int error_;
};

// The system calls that make the replacement durable, for tests that need
// one of them to fail.
struct AtomicFileCalls {
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
};
// Sets the calls until the returned previous set is restored.
AtomicFileCalls SetAtomicFileCalls(const AtomicFileCalls& calls);
