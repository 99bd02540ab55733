#include <gtest/gtest.h>
#include <thread>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/socket.h>

#include "testdisplay.h"

namespace {

// Takes records and drops them.
class QuietLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel, const wxString&, const wxLogRecordInfo&) override {}
};

// The toolkit makes the lock that guards records from other threads on the
// first such record, in code ThreadSanitizer does not see; two test threads
// logging for the first time at once then look like a race on the lock
// itself. One record from a thread that has ended before any test starts
// makes the lock first, ordered before every later user.
void MakeTheBackgroundLogLock() {
    wxLog* previous = wxLog::SetActiveTarget(new QuietLog);
    std::thread([] { wxLogMessage("log lock"); }).join();
    wxLog::FlushActive();
    delete wxLog::SetActiveTarget(previous);
}

}  // namespace

// Non-GUI test programs: wxBase must be initialised for sockets, threads and
// translations. Log records go to stderr so a failing test shows them.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // The package test shows the installed program on its display.
    UseAllocatedDisplay();
    wxInitializer init;
    if (!init.IsOk())
        return 2;
    MakeTheBackgroundLogLock();
    // Sockets are used from worker threads (protocol thread, scripted peers).
    wxSocketBase::Initialize();
    return RUN_ALL_TESTS();
}
