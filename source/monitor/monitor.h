#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <string>
#include <mutex>

#include "connect/commsettings.h"
#include "lab/ratealarm.h"
#include "monitor/monitorsnapshot.h"
#include "util/noncopyable.h"

class DeviceSession;
class LiveWatch;

// Keeps a device session open for a monitoring system: finds the device as
// the program does, ticks it on the program's cadence (watchdog, rates),
// connects again with a growing pause when it drops, withdraws what it
// received once the device stops sending live records (and asks for them
// again now and then), and keeps the present state in a snapshot, and the
// last ten minutes of rates, that any thread may copy.
//
// Thread contract: Run is called on the monitor's own thread, which alone
// uses the device. Snapshot, History, LastSign and Stop may be called from
// any thread; none waits for the device.
class Monitor : private noncopyable {
public:
    using Clock = std::chrono::steady_clock;

    // Called on the monitor's thread when a channel's alarm starts or ends.
    using AlarmHandler = std::function<void(const Lab::RateAlarm::Change& change, const std::string& time)>;
    // Called on the monitor's thread when the live records stop (false,
    // with the local time of the last one, or of the connect when none came)
    // and when they come again (true, with the time of the first), once
    // each, however many reconnects the silence lasts.
    using LiveHandler = std::function<void(bool live, const std::string& time)>;

    // How much of the rates History keeps.
    static constexpr std::chrono::seconds kHistory{600};

    Monitor(const CommSettings& settings, const Lab::AlarmLevels& alarmLevels, AlarmHandler onAlarm = nullptr,
            LiveHandler onLive = nullptr);

    // Runs until Stop; the device's closing sequence is sent before it returns.
    void Run();
    void Stop();

    MonitorSnapshot Snapshot() const;
    // The shown rates of each second of the last kHistory, oldest first.
    RateHistory History() const;
    // When the monitor's thread last came round its loop: a time far back
    // means it hangs (a device call that never returns).
    Clock::time_point LastSign() const;

    // The pause before the next attempt after `failures` failed or dropped
    // connections in a row: 1, 2, 4, 8, 16 s, then 30 s.
    static int ReconnectPauseSeconds(int failures);

private:
    bool ConnectOnce(DeviceSession& session);
    void RunConnected(DeviceSession& session);
    void TakeRecord(LiveWatch& watch, int32_t status);
    void WatchSilence(DeviceSession& session, LiveWatch& watch, const std::string& since);
    void TakeRates(const DeviceSession& session, const double (&rates)[2], const double (&counts)[3],
                   double input, double factor, const double (&sigma)[2]);
    void Withdraw();
    void SetConnected(bool connected);
    // Waits up to `seconds` or until Stop; true when stopped.
    bool PauseOrStop(int seconds);
    void Sign();

    const CommSettings settings_;
    Lab::RateAlarm alarm_;
    AlarmHandler onAlarm_;
    LiveHandler onLive_;
    bool silenceReported_ = false;  // onLive_ told of a silence that has not ended yet
    std::atomic<bool> stop_{false};
    std::atomic<Clock::rep> lastSign_;
    mutable std::mutex mutex_;  // guards snapshot_ and history_; also the stop wait
    std::condition_variable stopped_;
    MonitorSnapshot snapshot_;
    RateHistory history_;
};
