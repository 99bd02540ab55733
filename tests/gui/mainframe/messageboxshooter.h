#pragma once

// Lets the program's message boxes show as the user sees them (native GTK
// boxes), takes a picture of each into VEMO_SCREENSHOT_DIR and closes it with
// OK. Use it instead of MessageBoxCatcher (which answers boxes unseen).
#include <string>
#include <vector>

#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/weakref.h>

class wxDialog;

class MessageBoxShooter : public wxModalDialogHook, public wxEvtHandler {
public:
    // Pictures are named prefix-1.png, prefix-2.png, ...
    explicit MessageBoxShooter(const std::string& prefix);
    ~MessageBoxShooter() override;

    const std::vector<std::string>& Messages() const { return messages_; }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

private:
    void OnTimer(wxTimerEvent& event);

    std::string prefix_;
    std::vector<std::string> messages_;
    wxTimer timer_;
    wxDialog* open_ = nullptr;
};
