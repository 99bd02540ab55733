#pragma once

#include <wx/modalhook.h>

// Counts the modal dialogs open in the program, native message boxes
// included (their nested loops are not wx event loops, so the active loop
// says nothing about them). The main window defers its close while one is
// open, because the handler that opened it is still on the stack.
class ModalTracker : public wxModalDialogHook {
public:
    ModalTracker() { Register(); }
    ~ModalTracker() override { Unregister(); }

    bool IsModalOpen() const { return depth_ > 0; }

protected:
    int Enter(wxDialog*) override {
        ++depth_;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { --depth_; }

private:
    int depth_ = 0;
};
