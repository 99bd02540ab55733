#pragma once

#include <memory>

#include "util/noncopyable.h"

// Keeps the system from going to sleep (the display may still blank) while
// held. Windows: SetThreadExecutionState with the continuous and
// system-required flags. Linux: a systemd-logind "sleep:idle" inhibitor
// taken over the system D-Bus.
// Without a system bus or logind the program goes on, after one log line.
// Main thread only.
class KeepAwake : private noncopyable {
public:
    KeepAwake();
    ~KeepAwake();

    // Takes the system's lock unless held or already tried since the last
    // Release; cheap to call on every timer tick.
    void Hold();
    void Release();
    bool IsHeld() const { return lock_ != nullptr; }

private:
    // What the system hands out for the request, released when it goes;
    // each system's file defines it.
    struct Lock;
    std::unique_ptr<Lock> lock_;
    bool tried_ = false;
};
