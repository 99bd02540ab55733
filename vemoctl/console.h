#pragma once

#include <wx/string.h>

// The tool's terminal: output in UTF-8 whatever the locale, a progress line
// only where a person watches, and the stop request of Ctrl-C and SIGTERM.
namespace Console {

// Standard output, flushed at once; false once the reader has gone.
bool Out(const wxString& text);
void Err(const wxString& text);
bool StdoutIsTerminal();

// SIGINT and SIGTERM only set the stop request, so that a running command
// can close the device properly; a broken pipe becomes a failed write.
void InstallSignalHandlers();
bool StopRequested();

// Core log records go nowhere, or to standard error with --verbose.
void RouteLog(bool verbose);
// The same for records made on a thread of the tool's own; call it on that
// thread, and again with `end` true before the thread ends.
void RouteThreadLog(bool end = false);

// "Searching device..." on standard error for steps that may take more than
// a second; silent when standard error is not a terminal.
class Progress {
public:
    Progress();
    ~Progress();
    void Say(const wxString& text);
    void Clear();

private:
    bool shown_ = false;
    bool terminal_;
};

}  // namespace Console
