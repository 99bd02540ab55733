#pragma once

#include <chrono>

// The device's own clock. Simulated time runs --speed times faster than real
// time, so that a minute of counting can be tested in a few seconds; live
// data intervals and the watchdog follow it, USB timings do not.
class SimClock {
public:
    using RealTime = std::chrono::steady_clock::time_point;

    explicit SimClock(double speed) : speed_(speed), start_(std::chrono::steady_clock::now()) {}

    double Now() const { return ToSim(std::chrono::steady_clock::now()); }
    double ToSim(RealTime t) const { return std::chrono::duration<double>(t - start_).count() * speed_; }
    RealTime ToReal(double simSeconds) const {
        return start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(simSeconds / speed_));
    }
    double Speed() const { return speed_; }

private:
    double speed_;
    RealTime start_;
};
