/*
 * Holds the simulated device's state: the parameter store, the physics model, the status word, the
 * watchdog and a bounded event log, all guarded by mutex_. Public methods take the lock, while the
 * *Locked helpers and LogEvent expect the caller to hold it already. MakeRecord turns the current
 * parameters into physics settings, samples counts for an interval and formats one live-data line.
 * StatusLocked raises the watchdog alert lazily, whenever the status is read after the deadline
 * has passed.
 */
#include "device.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

// Live and real time are reported in ticks at this rate: dt = 0.5 s gives REALTIME = 60000000.
constexpr double kTicksPerSecond = 120e6;

// Counts are capped at INT_MAX before formatting.
unsigned long Clamp(unsigned long v) { return std::min<unsigned long>(v, INT_MAX); }

}  // namespace

Device::Device(const Options& options, const SimClock& clock, Faults& faults)
    : clock_(clock),
      faults_(faults),
      params_(options.firmware, options.stateFile),
      physics_(Physics::Config{options.hvCal, options.bkgRate, options.bkgE0, options.sourceRate,
                               options.photoFraction, options.resolution, options.noiseRate},
               options.seedGiven ? options.seed : std::random_device{}()),
      rng_(options.seedGiven ? static_cast<unsigned>(options.seed) + 1 : std::random_device{}()),
      firmware_(options.firmware),
      serial_(options.serial),
      fpga_(options.fpga),
      strict_(options.strict) {
    // Without an explicit NIC, the low 24 bits of the serial are used. The second mask keeps an
    // explicit value to 24 bits as well.
    long nic = options.nic >= 0 ? options.nic : (options.serial & 0xFFFFFF);
    params_.SetInitial("NIC", std::to_string(nic & 0xFFFFFF));
    // Each --param is split at its first '=', so a value may itself contain '='. An entry without
    // '=' aborts construction.
    for (const auto& assignment : options.params) {
        auto eq = assignment.find('=');
        if (eq == std::string::npos)
            throw std::runtime_error("--param needs NAME=VALUE: " + assignment);
        params_.SetInitial(assignment.substr(0, eq), assignment.substr(eq + 1));
    }
    // A damaged parameter store is what the device reports with 0x8000.
    if (!params_.LoadState())
        status_ |= kParamsDamaged;
    // With source "none", cs137 is still selected but set out, so a later "source in" has an
    // isotope to use.
    physics_.SetSource(options.source == "none" ? "cs137" : options.source);
    physics_.SetSourceIn(options.source != "none");
}

// Parameters fall back to their stored values. The same three bits as INIT are cleared, while fpga
// and params-damaged survive.
void Device::PowerOn() {
    std::lock_guard<std::mutex> lock(mutex_);
    params_.Revert();
    status_ &= ~(kWatchdogAlert | kDacNotReady | kDetectorError);
    watchdogArmed_ = false;
}

Physics::Settings Device::SettingsLocked() const {
    Physics::Settings s;
    // DETVOLT is held in tenths of a volt and DEADTIME in nanoseconds; both are converted to volts
    // and seconds here.
    s.volts = params_.Number("DETVOLT") / 10.0;
    s.deadTime = params_.Number("DEADTIME") * 1e-9;
    s.llA = params_.Number("LLCHA");
    s.ulA = params_.Number("ULCHA");
    s.llB = params_.Number("LLCHB");
    s.ulB = params_.Number("ULCHB");
    s.llI1 = params_.Number("LLCHI");
    // Before LLCHI2 existed the second integral channel had a fixed threshold.
    s.llI2 = firmware_ >= 187 ? params_.Number("LLCHI2") : 5;
    return s;
}

// The alert bit is set and logged only once per lapse, because an already-set bit skips the
// branch.
int Device::StatusLocked() {
    if (watchdogArmed_ && clock_.Now() >= watchdogDeadline_ && !(status_ & kWatchdogAlert)) {
        status_ |= kWatchdogAlert;
        LogEvent("Watchdog alert: host did not re-arm the watchdog within 5 s");
    }
    return status_;
}

std::string Device::MakeRecord(double dt) {
    std::lock_guard<std::mutex> lock(mutex_);
    Physics::Counts c = physics_.Sample(SettingsLocked(), dt);
    std::uniform_int_distribution<int> jitter(-1, 1);
    long real = std::lround(dt * kTicksPerSecond);
    // Live time scales real time by the sampled live fraction: dt = 1 s with a live fraction of
    // 0.9 gives 108000000.
    long live = std::lround(dt * c.liveFraction * kTicksPerSecond);
    char text[400];
    // Voltage and temperature fields are fixed nominal values with ±1 jitter per record.
    std::snprintf(text, sizeof text,
                  "STATUS=%d;V=%d;T=%d;T2=%d;T3=%d;T4=%d;DIN=0;CNTA=%lu;CNTB=%lu;CNTI1=%lu;CNTI2=%lu;"
                  "CNTPLUP=%lu;CNTOVFLW=%lu;CNTNOISE=%lu;LIVETIME=%ld;REALTIME=%ld",
                  StatusLocked(), 240 + jitter(rng_), 352 + jitter(rng_), 348 + jitter(rng_),
                  361 + jitter(rng_), 339 + jitter(rng_), Clamp(c.a), Clamp(c.b), Clamp(c.i1),
                  Clamp(c.i2), Clamp(c.pileup), Clamp(c.overflow), Clamp(c.noise), live, real);
    return text;
}

std::string Device::PeriodicLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    char text[160];
    std::snprintf(text, sizeof text, "HV %.1f V, supply 24.0 V, board 35.2 C, status 0x%04X",
                  params_.Number("DETVOLT") / 10.0, StatusLocked());
    return text;
}

std::vector<std::string> Device::TakeEventLogs() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Reading the status first lets a lapsed watchdog add its log entry before the log is drained.
    StatusLocked();
    std::vector<std::string> logs;
    logs.swap(eventLogs_);
    return logs;
}

// At most 100 entries are kept; further events are dropped until TakeEventLogs empties the log.
void Device::LogEvent(const std::string& text) {
    if (eventLogs_.size() < 100)
        eventLogs_.push_back(text);
}

// Returns -1 while the watchdog is unarmed or already in alert.
double Device::WatchdogDeadline() {
    std::lock_guard<std::mutex> lock(mutex_);
    return watchdogArmed_ && !(status_ & kWatchdogAlert) ? watchdogDeadline_ : -1.0;
}

void Device::SetStatusBits(int mask, bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Bits are set or cleared directly, with no event log entry.
    status_ = on ? (status_ | mask) : (status_ & ~mask);
}

int Device::StatusWord() {
    std::lock_guard<std::mutex> lock(mutex_);
    return StatusLocked();
}

void Device::SetSource(const std::string& isotope) {
    std::lock_guard<std::mutex> lock(mutex_);
    physics_.SetSource(isotope);
    physics_.SetSourceIn(true);
}

void Device::SetSourceIn(bool in) {
    std::lock_guard<std::mutex> lock(mutex_);
    physics_.SetSourceIn(in);
}

void Device::SetSourceRate(double rate) {
    std::lock_guard<std::mutex> lock(mutex_);
    physics_.SetSourceRate(rate);
}

std::string Device::SourceText() {
    std::lock_guard<std::mutex> lock(mutex_);
    return physics_.SourceIn() ? physics_.SourceName() : "none";
}

Physics::Rates Device::TrueRates() {
    std::lock_guard<std::mutex> lock(mutex_);
    return physics_.TrueRates(SettingsLocked());
}

std::string Device::ParamValue(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return params_.Text(name);
}

std::string Device::StoredValue(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    return params_.Stored(name);
}
