#pragma once

#include <string>
#include <wx/string.h>

// Replaces the file at path with contents so that a reader, a crash or a
// full disk never finds it half written: the data goes to a temporary file
// in the same folder, is flushed to the disk and then renamed over path.
// On failure the temporary file is removed and path is as it was.
// Throws std::runtime_error "XML_ERROR_FILE_COULD_NOT_BE_OPENED" when the
// folder takes no new file (the parameter file's own error name), and
// wruntime_error when the data cannot be written.
void WriteFileAtomically(const wxString& path, const std::string& contents);
