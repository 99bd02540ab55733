#pragma once

#include <string>
#include <wx/string.h>

#include "device/opparameters.h"

// Parameter files: the operational parameters of both channels as a small
// XML document (".par"), shared by the program and the command-line tool.
namespace ParameterFile {

// The whole document as it is written: byte-order mark, declaration, four
// spaces per level, CR LF line ends. Throws std::out_of_range when a value
// does not fit the file's 32-bit integers.
std::string Format(const OpParameters& parameters);

// Writes the document so that a good file at path is never left half
// replaced: a temporary file in the same folder, flushed to disk, then
// renamed over path. Throws std::runtime_error "XML_ERROR_FILE_COULD_NOT_BE_OPENED"
// when the folder cannot take a file, wruntime_error when writing fails.
void Save(const wxString& path, const OpParameters& parameters);

// Accepts a whole document or throws: std::runtime_error with the XML
// library's error name for an unreadable or malformed document,
// wruntime_error with a translated text for a document that is not a
// complete parameter file. Values are not range-checked: the device decides.
OpParameters Parse(const std::string& text);
OpParameters Load(const wxString& path);

}  // namespace ParameterFile
