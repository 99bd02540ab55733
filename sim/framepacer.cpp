#include "framepacer.h"

#include <algorithm>

namespace {

constexpr size_t kPacketBytes = 64;
const FramePacer::Clock::time_point kEpoch = FramePacer::Clock::now();

FramePacer::Clock::time_point NextFrame(FramePacer::Clock::time_point t) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t - kEpoch) + std::chrono::milliseconds(1);
    return kEpoch + ms;
}

}  // namespace

FramePacer::Clock::time_point FramePacer::Complete(size_t bytes) {
    const auto now = Clock::now();
    if (!enabled_)
        return now;
    size_t packets = std::max<size_t>(1, (bytes + kPacketBytes - 1) / kPacketBytes);
    auto frames = static_cast<long>((packets + perFrame_ - 1) / perFrame_);
    auto start = std::max(NextFrame(now), busFree_);
    busFree_ = start + std::chrono::milliseconds(frames);
    return busFree_;
}
