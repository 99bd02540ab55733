#pragma once

#include <atomic>
#include <wx/string.h>

#include "util/noncopyable.h"

// A blocking operation (probing for the device, programming the firmware)
// that a front end runs on a worker thread: the desktop program behind its
// "Please wait" dialog, the command-line tool with a progress line. Tasks
// live on the caller's stack and are never deleted through this base.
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

    bool showProgress = false;     // set by the task's constructor to show a gauge
    std::atomic<int> progress{0};  // 0..100, written by the task, read by the front end

protected:
    TaskFunction() = default;
    virtual ~TaskFunction() = default;

private:
    wxString errorText_;
};
