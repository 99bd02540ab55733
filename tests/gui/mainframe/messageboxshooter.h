#pragma once

// Lets the program's message boxes show as the user sees them (native GTK
// boxes), takes a picture of each into VEMO_SCREENSHOT_DIR and closes it with
// OK. Use it instead of MessageBoxCatcher (which answers boxes unseen).
#include <string>
#include <vector>

#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/dialog.h>
#include <wx/weakref.h>

class MessageBoxShooter : public wxModalDialogHook, public wxEvtHandler {
public:
    // Pictures are named prefix-1.png, prefix-2.png, ...
    explicit MessageBoxShooter(const std::string& prefix);
    ~MessageBoxShooter() override;

    const std::vector<std::string>& Messages() const { return messages_; }
    // A box is on the screen now.
    bool Showing() const { return showing_ != nullptr; }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    void OnTimer(wxTimerEvent& event);

    std::string prefix_;
    std::vector<std::string> messages_;
    wxTimer timer_;
    wxWeakRef<wxDialog> open_;  // null once the box has gone
    wxDialog* showing_ = nullptr;
};
