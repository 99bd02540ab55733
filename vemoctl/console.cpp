#include "console.h"

#include <atomic>
#include <cstdio>
#include <wx/log.h>

#include "platform/terminal.h"

namespace Console {

namespace {

// The signal may arrive on any of the tool's threads (serve has several), so
// a volatile flag is not enough: a lock-free atomic is safe in a handler and
// seen by the thread that waits for it.
std::atomic<bool> g_stop{false};
static_assert(std::atomic<bool>::is_always_lock_free);

bool Write(FILE* stream, const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    const bool ok = std::fwrite(utf8.data(), 1, utf8.length(), stream) == utf8.length();
    return std::fflush(stream) == 0 && ok;
}

// Lets every record pass to nowhere: the core logs for a log file, which the
// command-line tool does not keep.
class DiscardLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override {}
};

}  // namespace

bool Out(const wxString& text) {
    return Write(stdout, text);
}

void Err(const wxString& text) {
    Write(stderr, text);
}

bool StdoutIsTerminal() {
    return Terminal::IsTerminal(stdout);
}

void InstallSignalHandlers() {
    Terminal::OnStopRequest(&g_stop);
}

bool StopRequested() {
    return g_stop.load();
}

namespace {
bool g_verbose = false;
}  // namespace

void RouteThreadLog(bool end) {
    wxLog* target = end ? nullptr : g_verbose ? static_cast<wxLog*>(new wxLogStderr) : new DiscardLog;
    delete wxLog::SetThreadActiveTarget(target);
}

void RouteLog(bool verbose) {
    g_verbose = verbose;
    if (verbose)
        delete wxLog::SetActiveTarget(new wxLogStderr);
    else
        delete wxLog::SetActiveTarget(new DiscardLog);
    wxLog::SetLogLevel(wxLOG_Max);
}

Progress::Progress() : terminal_(Terminal::IsTerminal(stderr)) {}

Progress::~Progress() {
    Clear();
}

void Progress::Say(const wxString& text) {
    if (!terminal_)
        return;
    Write(stderr, "\r\033[K" + text);
    shown_ = true;
}

void Progress::Clear() {
    if (shown_)
        Write(stderr, "\r\033[K");
    shown_ = false;
}

}  // namespace Console
