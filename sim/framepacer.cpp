/*
 * Places transfers in whole-millisecond frames counted from an epoch taken at program start, and
 * keeps the first free frame per pacer so transfers queue.
 */
#include "framepacer.h"

#include <algorithm>

namespace {

constexpr size_t kPacketBytes = 64;
const FramePacer::Clock::time_point kEpoch = FramePacer::Clock::now();

}  // namespace

FramePacer::Clock::time_point FramePacer::FrameStart(Clock::time_point t) {
    return kEpoch + std::chrono::duration_cast<std::chrono::milliseconds>(t - kEpoch);
}

FramePacer::Clock::time_point FramePacer::Complete(size_t bytes) {
    return Complete(bytes, Clock::now());
}

// A transfer submitted exactly at a frame's start still goes in that frame.
FramePacer::Clock::time_point FramePacer::Complete(size_t bytes, Clock::time_point submitted) {
    if (!enabled_)
        return submitted;
    // With 200 bytes and 2 packets per frame, this gives 4 packets in 2 frames, 2 of them in the
    // last. Submitted at 10.3 ms, the transfer uses frames 11 and 12 and is done at 12 ms + 120
    // µs.
    const size_t packets = std::max<size_t>(1, (bytes + kPacketBytes - 1) / kPacketBytes);
    const auto frames = static_cast<long>((packets + perFrame_ - 1) / perFrame_);
    const size_t inLastFrame = packets - static_cast<size_t>(frames - 1) * static_cast<size_t>(perFrame_);
    Clock::time_point first = FrameStart(submitted);
    if (first < submitted)
        first += std::chrono::milliseconds(1);
    first = std::max(first, nextFree_);
    const Clock::time_point last = first + std::chrono::milliseconds(frames - 1);
    nextFree_ = last + std::chrono::milliseconds(1);
    return last + kPacketTime * static_cast<long>(inLastFrame);
}
