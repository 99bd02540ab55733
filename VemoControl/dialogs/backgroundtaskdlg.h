#pragma once

#include <atomic>

#include <wx/timer.h>

#include "app/exceptionguard.h"
#include "dialogs/backgroundtaskdlggui.h"
#include "util/noncopyable.h"

// A blocking operation run on a worker thread behind the "Please wait"
// dialog. Tasks live on the caller's stack and are never deleted through
// this base.
class TaskFunction : private noncopyable {
public:
    // The task body, run on the worker thread; it must not touch windows.
    // True means success; it may also end by throwing.
    virtual bool operator()() = 0;

    bool showProgress = false;     // set by the task's constructor to show a gauge
    std::atomic<int> progress{0};  // 0..100, written by the task, read by the dialog

protected:
    TaskFunction() = default;
    virtual ~TaskFunction() = default;
};

// Runs the task on a detached worker thread while a modal dialog with the
// message (already translated) keeps the GUI alive. Returns true when the task
// succeeded; when it threw, the exception's text is shown in an error box
// first. A task that returned false without throwing shows no box: its caller
// explains the failure. Main thread only; returns after the task has ended.
bool RunBackgroundTask(wxWindow* parent, TaskFunction& task, const wxString& message);

// The modal dialog of RunBackgroundTask. Only the worker's result event
// (a button event with wxID_OK or wxID_CANCEL) ends it; the user cannot.
class BackgroundTaskDlg : public ExceptionGuard<BackgroundTaskDlgGUI> {
public:
    BackgroundTaskDlg(wxWindow* parent, const wxString& message, TaskFunction& task);

private:
    void OnTimer(wxTimerEvent& event);
    void OnResult(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    TaskFunction& task_;
    wxTimer timer_;
};
