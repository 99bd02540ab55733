#pragma once

#include <chrono>

// Whether the device still sends its live records while the connection
// holds. A device can keep answering commands and send none: "Init" pressed
// on another link switches its live data off, a hung live task stops it.
// Then what was last received must not pass for the present state, and the
// device is asked for its live data again now and then (the same commands
// that switch it on at the connect).
//
// Bookkeeping only, with the time given, so that a table of moments tests it.
class LiveWatch {
public:
    using Clock = std::chrono::steady_clock;

    // Records come ten a second; a few seconds without one is no longer a
    // late record.
    static constexpr std::chrono::seconds kStale{3};
    // How often a silent device is asked again.
    static constexpr std::chrono::seconds kAskAgain{10};

    enum class Action {
        None,
        Withdraw,  // the records have stopped: what was received is no longer current
        AskAgain,  // still none: switch the live data on once more
    };

    // The connection is made at `connected`; the first record is awaited
    // from then on.
    explicit LiveWatch(Clock::time_point connected);

    // A record has come.
    void Record(Clock::time_point now);
    // What the silence since the last record (or the connect) asks for now;
    // each Withdraw once per silence, AskAgain every kAskAgain of it.
    Action Check(Clock::time_point now);
    // The last record is recent.
    bool Live() const { return live_; }

private:
    Clock::time_point lastRecord_;
    Clock::time_point lastAsked_;
    bool live_ = false;
    bool withdrawn_ = false;
};
