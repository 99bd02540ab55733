#include "dialogs/backgroundtaskdlg.h"

#include <thread>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>


namespace {

// The task and the dialog live on the caller's stack, which is safe because
// the dialog cannot end before the worker has posted its result, and posting
// is the worker's last use of either.
void RunWorker(TaskFunction* task, wxEvtHandler* dialog) {
    const bool ok = task->Run();
    // The error text is written before the post; the event queue orders it
    // before the main thread reads it.
    wxQueueEvent(dialog, new wxCommandEvent(wxEVT_BUTTON, ok ? wxID_OK : wxID_CANCEL));
}

wxString ErrorCaption(wxWindow* parent) {
    if (auto* top = dynamic_cast<wxTopLevelWindow*>(parent))
        return top->GetTitle();
    return wxTheApp ? wxTheApp->GetAppDisplayName() : wxString();
}

}  // namespace

BackgroundTaskDlg::BackgroundTaskDlg(wxWindow* parent, const wxString& message,
                                     TaskFunction& task)
    : ExceptionGuard<BackgroundTaskDlgGUI>(parent, message, task.showProgress, task.canStop),
      task_(task),
      timer_(this, 1) {
    // Escape must not end the dialog while the worker still uses it.
    SetEscapeId(wxID_NONE);
    Bind(wxEVT_BUTTON, &BackgroundTaskDlg::OnResult, this, wxID_OK);
    Bind(wxEVT_BUTTON, &BackgroundTaskDlg::OnResult, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &BackgroundTaskDlg::OnClose, this);
    if (cancel_)
        cancel_->Bind(wxEVT_BUTTON, &BackgroundTaskDlg::OnStop, this);
    if (gauge_) {
        Bind(wxEVT_TIMER, &BackgroundTaskDlg::OnTimer, this, 1);
        timer_.Start(250, wxTIMER_CONTINUOUS);
    }
}

void BackgroundTaskDlg::OnTimer(wxTimerEvent&) {
    gauge_->SetValue(task_.progress.load(std::memory_order_relaxed));
    const wxString text = task_.Message();
    if (status_->GetLabel() != text)
        status_->SetLabel(text);
    // The task may refuse a stop it was asked for a moment before it got there.
    if (task_.StopRequested())
        ShowStopRefusal();
}

void BackgroundTaskDlg::OnStop(wxCommandEvent&) {
    task_.RequestStop();
    cancel_->Disable();
    ShowStopRefusal();
}

// The task goes on: the note tells why, and the dialog grows to show it.
void BackgroundTaskDlg::ShowStopRefusal() {
    const wxString refusal = task_.StopRefusal();
    if (!note_ || refusal.empty() || note_->IsShown())
        return;
    note_->SetLabel(refusal);
    note_->Wrap(TextWidth());
    note_->Show();
    SetMinSize(wxDefaultSize);
    SetMaxSize(wxDefaultSize);
    Layout();
    GetSizer()->Fit(this);
    SetMinSize(GetSize());
    SetMaxSize(GetSize());
}

void BackgroundTaskDlg::OnResult(wxCommandEvent& event) {
    timer_.Stop();
    if (IsModal())
        EndModal(event.GetId());
}

void BackgroundTaskDlg::OnClose(wxCloseEvent& event) {
    if (event.CanVeto())
        event.Veto();
}

bool RunBackgroundTask(wxWindow* parent, TaskFunction& task, const wxString& message) {
    BackgroundTaskDlg dialog(parent, message, task);
    std::thread(RunWorker, &task, &dialog).detach();

    dialog.CentreOnParent(wxBOTH);
    if (dialog.ShowModal() == wxID_OK)
        return true;
    if (!task.ErrorText().empty())
        wxMessageBox(task.ErrorText(), ErrorCaption(parent), wxOK | wxICON_ERROR, parent);
    return false;
}
