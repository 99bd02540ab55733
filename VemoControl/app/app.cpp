#include "app/app.h"

#include <atomic>
#include <csignal>
#include <wx/socket.h>
#include <wx/toplevel.h>

#include "mainframe/mainframe.h"

namespace {
// The signal may land on any of the program's threads: a lock-free atomic
// is safe in the handler and seen by the main thread's timer.
std::atomic<bool> g_closeRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void RequestClose(int) {
    g_closeRequested.store(true);
}
}  // namespace

// A session logout or `kill` ends the program as the close box would, so the
// device is switched off properly and the window geometry is kept, also while
// a box waits for an answer that will not come. The signal only sets a flag;
// closing happens on the main thread, whose timers run inside boxes too.
void App::WatchForCloseSignal() {
    std::signal(SIGTERM, RequestClose);
    std::signal(SIGINT, RequestClose);
    signalTimer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (!g_closeRequested.exchange(false))
            return;
        wxWindow* top = GetTopWindow();
        if (auto* frame = dynamic_cast<MainFrame*>(top))
            frame->CloseOnRequest();
        else if (top)
            top->Close();
        else
            ExitMainLoop();
    });
    signalTimer_.Start(200);
}

// Windows asks every program before a logoff or shutdown and then tells it
// the session ends; it may end the process as soon as that message has
// been answered. The question is agreed to and changes nothing (another
// program may still refuse it, and the user's work goes on); a box nobody
// answers must not hold up the shutdown. At the end everything the
// window's closing would do is done at once.
void App::WatchForSessionEnd() {
    Bind(wxEVT_QUERY_END_SESSION, [](wxCloseEvent&) {});
    Bind(wxEVT_END_SESSION, [this](wxCloseEvent&) {
        if (auto* frame = dynamic_cast<MainFrame*>(GetTopWindow()))
            frame->EndSession();
    });
}

bool App::OnInit() {
    WatchForCloseSignal();
    WatchForSessionEnd();
    // Initialised here, on the main thread, so that connections may later be
    // opened on worker threads.
    wxSocketBase::Initialize();
    // The main window asks for idle events and triggers its interface updates
    // itself; menus are still updated when they open.
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    wxUpdateUIEvent::SetUpdateInterval(-1);
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    return AppBase::OnInit();
}

wxFrame* App::CreateMainFrame() {
    try {
        return new MainFrame();
    } catch (...) {
        ShowExceptionMessage("%s", nullptr);
        return nullptr;
    }
}
