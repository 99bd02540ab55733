#pragma once

#include "util/noncopyable.h"

// Keeps the system from going to sleep (the display may still blank) while
// held. Windows: SetThreadExecutionState with the continuous and
// system-required flags. Linux: a systemd-logind "sleep:idle" inhibitor
// taken over the system D-Bus; the lock is the file descriptor logind
// returns (fd_), and closing it releases it.
// Without a system bus or logind the program goes on, after one log line.
// Main thread only.
class KeepAwake : private noncopyable {
public:
    KeepAwake() = default;
    ~KeepAwake();

    // Takes the inhibitor unless held or already tried since the last
    // Release; cheap to call on every timer tick.
    void Hold();
    void Release();
    bool IsHeld() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    bool tried_ = false;
};
