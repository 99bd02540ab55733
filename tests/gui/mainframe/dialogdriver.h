#pragma once

// Driving the program's dialogs from a test: a body run once a dialog of a
// type is modal, OK pressed as a click would, and screenshots of a window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include <wx/dialog.h>
#include <wx/modalhook.h>

#include "guiloop.h"

// Runs `body` on the next dialog of type D once it is shown, then cancels
// the dialog if the body left it open.
template <class D>
class DialogDriver : public wxModalDialogHook {
public:
    explicit DialogDriver(std::function<void(D&)> body) : body_(std::move(body)) { Register(); }
    ~DialogDriver() override { Unregister(); }
    bool Ran() const { return ran_; }

protected:
    int Enter(wxDialog* dialog) override {
        D* ours = dynamic_cast<D*>(dialog);
        if (!ours)
            return wxID_NONE;
        RunWhenModal(ours);
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    // Events may be handled before the dialog's modal loop runs.
    void RunWhenModal(D* dialog) {
        dialog->CallAfter([this, dialog] {
            if (!dialog->IsModal()) {
                RunWhenModal(dialog);
                return;
            }
            ran_ = true;
            body_(*dialog);
            if (dialog->IsModal())
                dialog->EndModal(wxID_CANCEL);
        });
    }

    std::function<void(D&)> body_;
    bool ran_ = false;
};

// A button of the dialog as a click would press it.
inline void PressButton(wxDialog& dialog, int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(dialog.FindWindow(id));
    dialog.FindWindow(id)->GetEventHandler()->ProcessEvent(event);
}

// A button clicked as GTK delivers the click: an exception escaping its
// handler goes to the application's main-loop hook, as in the program.
inline void ClickButton(wxDialog& dialog, int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(dialog.FindWindow(id));
    dialog.FindWindow(id)->GetEventHandler()->SafelyProcessEvent(event);
}

inline void PressOk(wxDialog& dialog) {
    PressButton(dialog, wxID_OK);
}

// The window as it is on the screen, into VEMO_SCREENSHOT_DIR/name.png.
inline void Screenshot(wxWindow* window, const std::string& name) {
    SaveScreenshot(window, name);
}
