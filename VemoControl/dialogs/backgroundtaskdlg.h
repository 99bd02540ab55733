#pragma once

#include <wx/timer.h>

#include "app/exceptionguard.h"
#include "dialogs/backgroundtaskdlggui.h"
#include "session/taskfunction.h"

// Runs the task on a detached worker thread while a modal dialog with the
// message (already translated) keeps the GUI alive. Returns true when the task
// succeeded; when it threw, the exception's text is shown in an error box
// first. A task that returned false without throwing shows no box: its caller
// explains the failure. Main thread only; returns after the task has ended.
bool RunBackgroundTask(wxWindow* parent, TaskFunction& task, const wxString& message);

// The modal dialog of RunBackgroundTask. Only the worker's result event
// (a button event with wxID_OK or wxID_CANCEL) ends it; the user cannot. For
// a task that can stop, its Cancel button asks the task to stop and waits,
// like everything else, for the worker's result; a task that refuses the
// stop (StopRefusal) has its reason shown above the button.
class BackgroundTaskDlg : public ExceptionGuard<BackgroundTaskDlgGUI> {
public:
    BackgroundTaskDlg(wxWindow* parent, const wxString& message, TaskFunction& task);

private:
    void OnTimer(wxTimerEvent& event);
    void OnResult(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnStop(wxCommandEvent& event);
    void ShowStopRefusal();

    TaskFunction& task_;
    wxTimer timer_;
};
