#pragma once

// Driving a modal dialog of the program from a test: the body runs once the
// dialog's modal loop runs, the way a user would meet it.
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
    dialog.GetEventHandler()->ProcessEvent(event);
}

inline void PressOk(wxDialog& dialog) {
    PressButton(dialog, wxID_OK);
}

// A picture of the window into $VEMO_SCREENSHOT_DIR/<name>.png, when set.
inline void Screenshot(wxWindow* window, const std::string& name) {
    const char* folder = std::getenv("VEMO_SCREENSHOT_DIR");
    if (!folder)
        return;
    window->Raise();
    PumpFor(300);
    const wxRect r = window->GetScreenRect();
    const std::string command = "import -window root -crop " + std::to_string(r.width) + "x" +
                                std::to_string(r.height) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y) +
                                " '" + folder + "/" + name + ".png'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}
