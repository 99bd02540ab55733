#pragma once

#include <atomic>
#include <mutex>
#include <wx/string.h>

#include "util/noncopyable.h"

// A blocking operation (probing for the device, programming the firmware)
// that a front end runs on a worker thread: the desktop program behind its
// "Please wait" dialog, the command-line tool with a progress line. Tasks
// live on the caller's stack and are never deleted through this base.
//
// Besides its progress value a task may say what it is doing (a short
// translated text) and, when it declares canStop, be asked to stop; the task
// looks at the request at points where stopping leaves nothing half done that
// it cannot explain, and ends by throwing there.
class TaskFunction : private noncopyable {
public:
    // The task body, run on the worker thread; it must not touch windows.
    // True means success; it may also end by throwing.
    virtual bool operator()() = 0;

    // Runs the body on the calling thread. An escaping exception ends it as a
    // failure whose text ErrorText() then holds; a body that returned false
    // leaves the text empty. Read the text only after Run has returned.
    bool Run();
    const wxString& ErrorText() const { return errorText_; }

    // What the task is doing now; any thread. Unlike the progress value a
    // string read while it is written is not merely stale, so it is copied
    // in and out under a lock.
    void SetMessage(const wxString& text);
    wxString Message() const;

    // Any thread; the task polls it. Asking twice is asking once.
    void RequestStop() { stopRequested_ = true; }
    bool StopRequested() const { return stopRequested_; }
    // Any thread. Empty while a stop request is honoured; once the task has
    // passed the point where stopping would leave things worse than going
    // on, the text (translated) that tells the user why it goes on.
    wxString StopRefusal() const;

    bool showProgress = false;     // set by the task's constructor to show a gauge
    bool canStop = false;          // set by the task's constructor to offer a Cancel
    std::atomic<int> progress{0};  // 0..100, written by the task, read by the front end

protected:
    TaskFunction() = default;
    virtual ~TaskFunction() = default;
    // From now on a stop request is answered with this text and not honoured.
    void RefuseStops(const wxString& why);

private:
    wxString errorText_;
    mutable std::mutex messageLock_;
    wxString message_;
    wxString stopRefusal_;
    std::atomic<bool> stopRequested_{false};
};
