#pragma once

#include <vector>

#include <wx/modalhook.h>

// Keeps the modal dialogs open in the program, native message boxes
// included (their nested loops are not wx event loops, so the active loop
// says nothing about them). The main window defers its close while one is
// open, because the handler that opened it is still on the stack; a close
// asked for from outside (a signal) ends them instead.
class ModalTracker : public wxModalDialogHook {
public:
    ModalTracker() { Register(); }
    ~ModalTracker() override { Unregister(); }

    bool IsModalOpen() const { return !open_.empty(); }
    // Ends every open dialog as cancelled, and every dialog opened from now
    // on at once, also as cancelled. A "Please wait" dialog is left to end
    // with its worker, which still uses what the dialog's caller owns.
    void CancelAll();

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

private:
    std::vector<wxDialog*> open_;
    bool cancelling_ = false;
};
