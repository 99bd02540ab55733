#pragma once

#include <memory>
#include <wx/ffile.h>
#include <wx/string.h>

#include "util/noncopyable.h"
#include "util/programnames.h"

// The one log file of a program run: Logs/<name>.log below the root folder,
// with the logs of the nine previous runs kept as <name>1.log ... <name>9.log.
// At most one object exists at a time.
class Logging : private noncopyable {
public:
    // Rotates the old logs and opens a new one; throws when an object exists
    // already or the file cannot be opened. An empty name logs to no file.
    explicit Logging(const wxString& logName);
    ~Logging();

    // Writes one information record straight to the file (not to the previous
    // log target, not filtered by level); for the header line.
    static void WriteLine(const wxString& message);

    // <folder><name><n>.log, no number for n == 0.
    static wxString FileName(const wxString& folder, const wxString& logName, int n);
    // Moves <name>8 -> 9 ... <name> -> 1, replacing; gaps stay gaps.
    static void Rotate(const wxString& folder, const wxString& logName);

private:
    wxFFile file_;
};

// "Log started on <date> by Vemo Control V1.2.0 Build 310 on <OS>\n"
wxString LogHeaderText();
