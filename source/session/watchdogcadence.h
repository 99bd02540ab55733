#pragma once

// When the live tick re-arms the device's watchdog. The device's host
// watchdog trips after a few seconds without "WATCHDOG" 1; with a 50 ms tick,
// every 20th keeps it armed once a second, well clear of that.
class WatchdogCadence {
public:
    static constexpr int kTicks = 20;

    // Counts one tick; true when this tick must re-arm the watchdog.
    bool Tick() {
        if (++count_ < kTicks)
            return false;
        count_ = 0;
        return true;
    }
    // A new connection counts from the start.
    void Reset() { count_ = 0; }

private:
    int count_ = 0;
};
