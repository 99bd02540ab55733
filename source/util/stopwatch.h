#pragma once

#include <chrono>
#include <cstdint>

// Monotonic millisecond stopwatch; wall-clock changes never shorten or stretch
// a time-out.
class Stopwatch {
public:
    Stopwatch() : start_(Clock::now()) {}
    void Restart() { start_ = Clock::now(); }
    int64_t ElapsedMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
    }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start_;
};
