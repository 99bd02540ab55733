#pragma once

#include <chrono>

// Full-speed USB timing: the bus runs in 1 ms frames, and an endpoint moves
// at most a fixed number of 64-byte packets per frame in each direction. A
// transfer of n packets that starts now completes at the end of the frame
// that carries its last packet; transfers of one endpoint queue behind each
// other.
class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    FramePacer(bool enabled, int packetsPerFrame) : enabled_(enabled), perFrame_(packetsPerFrame) {}

    // When a transfer of `bytes` bytes issued now is done; now when pacing is off.
    Clock::time_point Complete(size_t bytes);

private:
    bool enabled_;
    int perFrame_;
    Clock::time_point busFree_{};
};
