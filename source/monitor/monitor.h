#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <string>
#include <mutex>

#include "connect/commsettings.h"
#include "lab/ratealarm.h"
#include "monitor/monitorsnapshot.h"
#include "util/noncopyable.h"

class DeviceSession;

// Keeps a device session open for a monitoring system: finds the device as
// the program does, ticks it on the program's cadence (watchdog, rates),
// connects again with a growing pause when it drops, and keeps the present
// state in a snapshot that any thread may copy.
//
// Thread contract: Run is called on the monitor's own thread, which alone
// uses the device. Snapshot and Stop may be called from any thread; neither
// waits for the device.
class Monitor : private noncopyable {
public:
    // Called on the monitor's thread when a channel's alarm starts or ends.
    using AlarmHandler = std::function<void(const Lab::RateAlarm::Change& change, const std::string& time)>;

    Monitor(const CommSettings& settings, const Lab::AlarmLevels& alarmLevels, AlarmHandler onAlarm = nullptr);

    // Runs until Stop; the device's closing sequence is sent before it returns.
    void Run();
    void Stop();

    MonitorSnapshot Snapshot() const;

    // The pause before the next attempt after `failures` failed or dropped
    // connections in a row: 1, 2, 4, 8, 16 s, then 30 s.
    static int ReconnectPauseSeconds(int failures);

private:
    bool ConnectOnce(DeviceSession& session);
    void RunConnected(DeviceSession& session);
    void TakeRates(const DeviceSession& session, const double (&rates)[2], const double (&counts)[3],
                   double input, double factor, const double (&sigma)[2]);
    void SetConnected(bool connected);
    // Waits up to `seconds` or until Stop; true when stopped.
    bool PauseOrStop(int seconds);

    const CommSettings settings_;
    Lab::RateAlarm alarm_;
    AlarmHandler onAlarm_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;  // guards snapshot_; also the stop wait
    std::condition_variable stopped_;
    MonitorSnapshot snapshot_;
};
