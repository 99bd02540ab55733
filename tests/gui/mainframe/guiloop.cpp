/*
 * Runs the GUI from a test without the application's main loop. PumpUntil activates a private
 * event loop and, in rounds 2 ms apart, dispatches native events, posted events and one idle pass
 * until the condition holds or the deadline passes; PumpFor is PumpUntil with a condition that
 * never holds. MessageBoxCatcher answers message boxes itself, and SaveScreenshot crops the root
 * window with the `import` command.
 */
#include "guiloop.h"

#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/window.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace {

void PumpOnce(wxEventLoopBase& loop) {
    // At most 100 native events per round, so a steady stream of events cannot keep the condition
    // and the deadline from being checked.
    for (int i = 0; i < 100 && loop.Pending(); ++i)
        loop.Dispatch();
    wxTheApp->ProcessPendingEvents();
    loop.ProcessIdle();
}

}  // namespace

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) {
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is checked before any pumping, so one that already holds returns true without
    // running events.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        PumpOnce(loop);
        wxMilliSleep(2);
    }
    return true;
}

void PumpFor(int milliseconds) {
    PumpUntil([] { return false; }, milliseconds);
}

int MessageBoxCatcher::Enter(wxDialog* dialog) {
    auto* box = dynamic_cast<wxMessageDialog*>(dialog);
    if (!box)
        return wxID_NONE;
    messages_.push_back(box->GetMessage().utf8_string());
    captions_.push_back(box->GetCaption().utf8_string());
    // Returning wxID_OK ends ShowModal with OK and the box is never shown; wxID_NONE above lets
    // other dialogs show.
    return wxID_OK;
}

void SaveScreenshot(wxWindow* window, const std::string& name) {
    const char* folder = std::getenv("VEMO_SCREENSHOT_DIR");
    if (!folder)
        return;
    // Raising the window and pumping for 300 ms let it come to the front and repaint before the
    // screen is read.
    window->Raise();
    PumpFor(300);
    const wxRect r = window->GetScreenRect();
    const std::string command = "import -window root -crop " + std::to_string(r.width) + "x" +
                                std::to_string(r.height) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y) +
                                " '" + folder + "/" + name + ".png'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}
