#pragma once

#include <chrono>
#include <cstddef>

// Full-speed USB timing for one endpoint direction: the bus runs in 1 ms
// frames, and each frame carries at most a fixed number of 64-byte packets of
// that direction (one OUT and one IN packet of an interrupt endpoint share a
// frame, each with its own pacer). A transfer goes out in the first frame that
// starts at or after the moment it is submitted and that its direction has
// free; it is done once its last packet has crossed the wire, early in that
// frame. Transfers of one direction queue behind each other.
class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    // A 64-byte packet with its token, handshake and bit stuffing at 12 Mbit/s.
    static constexpr std::chrono::microseconds kPacketTime{60};

    FramePacer(bool enabled, int packetsPerFrame) : enabled_(enabled), perFrame_(packetsPerFrame) {}

    // When a transfer of `bytes` bytes on the wire, submitted now, is done;
    // now when pacing is off. A zero-length transfer is one (short) packet.
    Clock::time_point Complete(size_t bytes);
    // The same for a transfer submitted at `submitted`.
    Clock::time_point Complete(size_t bytes, Clock::time_point submitted);

    // Start of the frame that holds the time point: frames start on whole
    // milliseconds from a fixed epoch.
    static Clock::time_point FrameStart(Clock::time_point t);

private:
    bool enabled_;
    int perFrame_;
    Clock::time_point nextFree_{};  // first frame this direction has free
};
