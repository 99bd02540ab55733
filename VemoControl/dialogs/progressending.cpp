/*
 * Ties a progress dialog's OK, Abort and close box to one flag that the running procedure polls
 * through AbortRequested. OK starts hidden. Once ShowComplete reveals it, Abort ends the dialog
 * instead of setting the flag.
 */
#include "dialogs/progressending.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/stockitem.h>

ProgressEnding::ProgressEnding(wxDialog* dialog, wxButton* ok, wxButton* abort)
    : dialog_(dialog), ok_(ok), abort_(abort) {
    ok_->Hide();
    abort_->Bind(wxEVT_BUTTON, &ProgressEnding::OnAbort, this);
    dialog_->Bind(wxEVT_CLOSE_WINDOW, &ProgressEnding::OnClose, this);
}

void ProgressEnding::ShowComplete() {
    abort_->SetLabel(wxGetStockLabel(wxID_CANCEL));
    ok_->Show();
    ok_->SetDefault();
    ok_->SetFocus();
    dialog_->Layout();
    dialog_->Fit();
}

// EndModal applies only to a modally shown dialog; otherwise only the cancel code is recorded.
void ProgressEnding::EndCancelled() {
    if (dialog_->IsModal())
        dialog_->EndModal(wxID_CANCEL);
    else
        dialog_->SetReturnCode(wxID_CANCEL);
}

void ProgressEnding::OnAbort(wxCommandEvent&) {
    if (ok_->IsShown())
        EndCancelled();
    else
        abortRequested_ = true;
}

void ProgressEnding::OnClose(wxCloseEvent&) {
    // The window stays: the procedure ends it once it has stopped.
    abortRequested_ = true;
}
