/*
 * Tracks the last record and the last ask against times it is given; Check reports Withdraw once
 * when a silence reaches kStale, then AskAgain every kAskAgain, until Record restarts both timers.
 */
#include "monitor/livewatch.h"

LiveWatch::LiveWatch(Clock::time_point connected) : lastRecord_(connected), lastAsked_(connected) {}

void LiveWatch::Record(Clock::time_point now) {
    lastRecord_ = now;
    lastAsked_ = now;
    live_ = true;
    withdrawn_ = false;
}

LiveWatch::Action LiveWatch::Check(Clock::time_point now) {
    if (now - lastRecord_ < kStale)
        return Action::None;
    live_ = false;
    if (!withdrawn_) {
        withdrawn_ = true;
        return Action::Withdraw;
    }
    if (now - lastAsked_ >= kAskAgain) {
        lastAsked_ = now;
        return Action::AskAgain;
    }
    return Action::None;
}
