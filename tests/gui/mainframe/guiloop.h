#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/modalhook.h>

// Runs the GUI's events (timers, idle, posted events) until the condition
// holds; false when it did not within the time-out.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs);
// Runs the GUI's events for a while.
void PumpFor(int milliseconds);

class wxWindow;

// A PNG of the window as the screen shows it, named name.png in the folder
// VEMO_SCREENSHOT_DIR names; nothing when it is not set.
void SaveScreenshot(wxWindow* window, const std::string& name);

// Answers every message box with OK instead of showing it, and keeps its
// text; other dialogs (the "Please wait" dialog) show as usual. Register it
// after the window under test, so it is asked first.
class MessageBoxCatcher : public wxModalDialogHook {
public:
    MessageBoxCatcher() { Register(); }
    ~MessageBoxCatcher() override { Unregister(); }

    const std::vector<std::string>& Messages() const { return messages_; }
    const std::vector<std::string>& Captions() const { return captions_; }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

private:
    std::vector<std::string> messages_;
    std::vector<std::string> captions_;
};
