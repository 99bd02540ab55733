#pragma once

class wxButton;
class wxCloseEvent;
class wxCommandEvent;
class wxDialog;

// How both progress dialogs end. While the procedure runs, Abort and the
// close box only ask it to stop (it stops at the next live record and then
// ends the dialog itself); once a result is shown, Abort has become Cancel
// and ends the dialog, and OK accepts.
class ProgressEnding {
public:
    ProgressEnding(wxDialog* dialog, wxButton* ok, wxButton* abort);

    bool AbortRequested() const { return abortRequested_; }
    // The result is there: OK shown as the default button, Abort relabelled.
    void ShowComplete();
    // Ends the dialog as cancelled (a dialog not shown modally keeps the code).
    void EndCancelled();

private:
    void OnAbort(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    wxDialog* dialog_;
    wxButton* ok_;
    wxButton* abort_;
    bool abortRequested_ = false;
};
