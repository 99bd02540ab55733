#pragma once

#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "faults.h"
#include "hostlink.h"
#include "options.h"
#include "paramstore.h"
#include "physics.h"
#include "simclock.h"

// The application firmware of the device: identification, parameters, status
// word with its host watchdog, and the detector model behind the live data.
// Every member is guarded by one mutex; links call in from their own threads.
class Device {
public:
    // Status word bits the host evaluates.
    enum Status : int {
        kFpgaError = 0x20,
        kWatchdogAlert = 0x40,
        kDacNotReady = 0x80,
        kDetectorError = 0x100,
        kParamsDamaged = 0x8000,
    };
    static constexpr double kWatchdogSeconds = 5.0;

    struct Hooks {
        std::function<void()> enterBootloader;                      // !BLOADER received
        std::function<void()> liveChanged;                          // wake the live-data thread
        std::function<void(const std::function<void(HostLink&)>&)> forEachAppLink;
    };

    Device(const Options& options, const SimClock& clock, Faults& faults);
    void SetHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    // One command line of the application protocol from a host link.
    Reply Execute(HostLink& link, const std::string& line);

    // One live-data record over dt simulated seconds (the line without "@").
    std::string MakeRecord(double dt);
    // A periodic device log text, and the texts of events since the last call.
    std::string PeriodicLog();
    std::vector<std::string> TakeEventLogs();
    // Simulated time at which the watchdog runs out, or a negative value.
    double WatchdogDeadline();

    // The application starts again (after the bootloader): working values
    // from the parameter memory, watchdog off, repairable errors cleared.
    void PowerOn();

    // Control side.
    void SetStatusBits(int mask, bool on);
    int StatusWord();
    void SetSource(const std::string& isotope);
    void SetSourceIn(bool in);
    void SetSourceRate(double rate);
    std::string SourceText();
    Physics::Rates TrueRates();
    std::string ParamValue(const std::string& name);
    // The value the parameter memory holds (what a restart brings back).
    std::string StoredValue(const std::string& name);
    int Serial() const { return serial_; }
    int Firmware() const { return firmware_; }

private:
    using Args = const std::string&;
    Reply Answer(const std::string& echo, const std::string& value) const;
    static Reply Error(const std::string& text);
    // "value out of range" for the command line; in strict mode it also ends the run.
    Reply OutOfRange(const std::string& line) const;
    // "invalid value" (not a number, not an address); in strict mode it ends the run too.
    Reply InvalidValue(const std::string& line) const;
    Reply Identification(const std::string& name, const std::string& echo);
    Reply Control(HostLink& link, char prefix, const std::string& name, Args arg, const std::string& echo);
    Reply Parameter(char prefix, const std::string& name, Args arg, const std::string& echo);
    Reply Save(Args arg, const std::string& echo);
    Reply Init(const std::string& echo);
    Reply Switch(HostLink& link, const std::string& name, Args arg, const std::string& echo, bool query);
    bool RefusesLevel(const std::string& name, const std::string& value) const;
    int StatusLocked();
    Physics::Settings SettingsLocked() const;
    void LogEvent(const std::string& text);

    const SimClock& clock_;
    Faults& faults_;
    Hooks hooks_;
    std::mutex mutex_;
    ParamStore params_;
    Physics physics_;
    std::mt19937 rng_;
    int firmware_;
    int serial_;
    int fpga_;
    bool strict_;
    int status_ = 0;
    bool watchdogArmed_ = false;
    double watchdogDeadline_ = 0.0;
    std::vector<std::string> eventLogs_;
};
