/*
 * Runs a connect, tick and reconnect loop on one thread and publishes what it learns through a
 * snapshot and a rate history guarded by mutex_. Run calls ConnectOnce, then RunConnected, which
 * on each tick hands records to TakeRecord, rates to TakeRates and silences to WatchSilence; after
 * a failure or drop it pauses by ReconnectPauseSeconds and tries with a new session. Sign stamps
 * an atomic time on each pass so a hang shows from outside, and the handlers are called without
 * the mutex held.
 */
#include "monitor/monitor.h"

#include <algorithm>
#include <thread>

#include "device/vemo/box.h"
#include "device/vemo/systemparameters.h"
#include "lab/isotime.h"
#include "monitor/livewatch.h"
#include "session/devicesession.h"
#include "session/searchvemoproc.h"
#include "util/exceptiontext.h"
#include "util/log.h"

namespace {

// Wall-clock seconds for the timestamps in the snapshot and history; the loop's own timing uses
// the steady Clock.
double NowSinceEpoch() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string LocalTimeOf(double sinceEpoch) {
    const auto time = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(sinceEpoch)));
    return Lab::IsoLocalTime(time);
}

}  // namespace

Monitor::Monitor(const CommSettings& settings, const Lab::AlarmLevels& alarmLevels, AlarmHandler onAlarm,
                 LiveHandler onLive)
    : settings_(settings), onAlarm_(std::move(onAlarm)), onLive_(std::move(onLive)) {
    alarm_.SetLevels(alarmLevels);
    // The levels go into the snapshot at once, so they are shown before any rates come.
    for (int c = 0; c < 2; ++c)
        snapshot_.alarmLevel[c] = alarmLevels.level[c];
    Sign();
}

int Monitor::ReconnectPauseSeconds(int failures) {
    constexpr int kLongest = 30;
    if (failures <= 0)
        return 0;
    // Failures 1 to 5 give 1, 2, 4, 8 and 16 s; from 6 on the fixed 30 s, which also keeps the
    // shift small.
    return failures > 5 ? kLongest : std::min(kLongest, 1 << (failures - 1));
}

void Monitor::Run() {
    int failures = 0;
    while (!stop_) {
        if (failures > 0 && PauseOrStop(ReconnectPauseSeconds(failures)))
            break;
        DeviceSession session;
        if (!ConnectOnce(session)) {
            // A failed attempt lengthens the next pause; a connection that held and then dropped
            // restarts the count at one.
            ++failures;
            continue;
        }
        failures = 0;
        RunConnected(session);
        if (!stop_)
            failures = 1;  // dropped: the first pause before trying again
    }
}

void Monitor::Stop() {
    {
        // Set under the mutex so PauseOrStop, which tests stop_ under it before each wait, cannot
        // miss the notification.
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    stopped_.notify_all();
}

void Monitor::Sign() {
    lastSign_ = Clock::now().time_since_epoch().count();
}

Monitor::Clock::time_point Monitor::LastSign() const {
    return Clock::time_point(Clock::duration(lastSign_.load()));
}

bool Monitor::PauseOrStop(int seconds) {
    // In slices, so that a long pause still shows the thread is alive.
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_ && Clock::now() < end) {
        // Waits at most a second at a time; the wait releases the mutex, so Snapshot and History
        // callers are not held up.
        stopped_.wait_until(lock, std::min(end, Clock::now() + std::chrono::seconds(1)));
        Sign();
    }
    return stop_;
}

bool Monitor::ConnectOnce(DeviceSession& session) {
    Sign();
    try {
        // The probe must find a device before the session connects; an exception from either is
        // logged and counts as a failed attempt.
        SearchVemoProc probe(settings_);
        if (!probe.Run()) {
            VEMO_LOG("monitor", "Monitor::Run")("No device: %s",
                                                 probe.ErrorText().empty() ? wxString("no answer") : probe.ErrorText());
            return false;
        }
        session.Connect(settings_);
    } catch (...) {
        VEMO_LOG("monitor", "Monitor::Run")("Connecting failed: %s", CurrentExceptionText("%s"));
        return false;
    }
    const Vemo::SystemParameters& system = session.SystemParameters();
    std::lock_guard<std::mutex> lock(mutex_);
    // The device's identity is known now, but live data, rates and status stay unset until the
    // first records arrive.
    snapshot_.connected = true;
    snapshot_.live = false;
    snapshot_.haveRates = false;
    snapshot_.haveStatus = false;
    snapshot_.haveDevice = true;
    snapshot_.serial = session.Device()->GetSerialNumber();
    snapshot_.firmware = session.FirmwareVersion();
    snapshot_.detector = system.detectorDescription.utf8_string();
    snapshot_.highVoltage = system.highVoltage;
    return true;
}

void Monitor::RunConnected(DeviceSession& session) {
    Clock::time_point next = Clock::now();
    LiveWatch watch(next);
    const std::string connected = Lab::IsoLocalTimeNow();
    try {
        while (!stop_) {
            Sign();
            const DeviceSession::TickResult tick = session.Tick();
            if (tick.status)
                TakeRecord(watch, *tick.status);
            if (tick.rates)
                TakeRates(session, tick.rates->channel, tick.rates->counts, tick.rates->input,
                          tick.rates->deadTimeFactor, tick.rates->sigma);
            // Silence is checked only on ticks without a record, since a record has just reset the
            // watch.
            if (!tick.status)
                WatchSilence(session, watch, connected);
            // The next wake-up is the previous one plus one tick, so the cadence does not drift by
            // the time a tick takes; when a tick runs late, sleep_until returns at once.
            next += std::chrono::milliseconds(DeviceSession::kTickMs);
            std::this_thread::sleep_until(next);
        }
        session.Drop();
    } catch (...) {
        VEMO_LOG("monitor", "Monitor::Run")("Device dropped: %s", CurrentExceptionText("%s"));
        session.Drop();
    }
    // The alarms end without a Change, so a drop reports no alarm end.
    alarm_.Reset();
    SetConnected(false);
}

void Monitor::TakeRecord(LiveWatch& watch, int32_t status) {
    watch.Record(Clock::now());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        snapshot_.status = status;
        snapshot_.haveStatus = true;
        snapshot_.live = true;
        snapshot_.lastRecordTime = NowSinceEpoch();
    }
    // silenceReported_ outlives the session, so a silence reported before a reconnect is ended by
    // the first record of a later connection.
    if (silenceReported_) {
        silenceReported_ = false;
        if (onLive_)
            onLive_(true, Lab::IsoLocalTimeNow());
    }
}

void Monitor::WatchSilence(DeviceSession& session, LiveWatch& watch, const std::string& connected) {
    switch (watch.Check(Clock::now())) {
    case LiveWatch::Action::None:
        return;
    case LiveWatch::Action::Withdraw: {
        // The rates of the next records must not be smoothed with those of
        // before the silence.
        session.ResetLive();
        // Read before Withdraw; lastRecordTime is not cleared on connect, so it may be a record of
        // an earlier connection, and when it is not above 0 the connect time is reported instead.
        const double last = Snapshot().lastRecordTime;
        Withdraw();
        VEMO_LOG("monitor", "Monitor::Run")("No live data for %d s", static_cast<int>(LiveWatch::kStale.count()));
        // Once per silence, also when it goes on over a reconnect.
        if (!silenceReported_ && onLive_)
            onLive_(false, last > 0 ? LocalTimeOf(last) : connected);
        silenceReported_ = true;
        return;
    }
    case LiveWatch::Action::AskAgain:
        VEMO_LOG("monitor", "Monitor::Run")("Still no live data: switching it on again");
        session.RestartLiveData();
        return;
    }
}

void Monitor::TakeRates(const DeviceSession& session, const double (&rates)[2], const double (&counts)[3],
                        double input, double factor, const double (&sigma)[2]) {
    const std::string time = Lab::IsoLocalTimeNow();
    // The alarm is updated and its handler called before the mutex is taken.
    for (const Lab::RateAlarm::Change& change : alarm_.Update(rates, time))
        if (onAlarm_)
            onAlarm_(change, time);
    const double now = NowSinceEpoch();
    std::lock_guard<std::mutex> lock(mutex_);
    MonitorSnapshot& s = snapshot_;
    s.haveRates = true;
    s.ratesTime = now;
    for (int c = 0; c < 2; ++c) {
        s.rate[c] = rates[c];
        s.sigma[c] = sigma[c];
        s.alarm[c] = alarm_.InAlarm(c);
    }
    for (int c = 0; c < 3; ++c)
        s.countsTotal[c] += counts[c];
    s.inputRate = input;
    s.deadTimeFactor = factor;
    s.highVoltage = session.SystemParameters().highVoltage;
    history_.push_back(RatePoint{now, {rates[0], rates[1]}});
    // Points older than kHistory are trimmed: with 600 s, a point at t=1000 goes once a point past
    // t=1600 is added.
    const double oldest = now - static_cast<double>(kHistory.count());
    while (!history_.empty() && history_.front().time < oldest)
        history_.pop_front();
}

// Neither the rates nor an alarm of before the silence is the present state;
// an alarm that was on is not ended either, so nothing is reported.
void Monitor::Withdraw() {
    alarm_.Reset();
    std::lock_guard<std::mutex> lock(mutex_);
    snapshot_.live = false;
    snapshot_.haveRates = false;
    snapshot_.haveStatus = false;
    snapshot_.alarm[0] = snapshot_.alarm[1] = false;
}

void Monitor::SetConnected(bool connected) {
    std::lock_guard<std::mutex> lock(mutex_);
    snapshot_.connected = connected;
    // Going down clears every present-state field; the device identity, levels and count totals
    // stay.
    if (!connected) {
        snapshot_.live = false;
        snapshot_.haveRates = false;
        snapshot_.haveStatus = false;
        snapshot_.alarm[0] = snapshot_.alarm[1] = false;
    }
}

MonitorSnapshot Monitor::Snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return snapshot_;
}

RateHistory Monitor::History() const {
    // Seconds kept from before a long silence are no longer of the last ten minutes.
    const double oldest = NowSinceEpoch() - static_cast<double>(kHistory.count());
    std::lock_guard<std::mutex> lock(mutex_);
    RateHistory recent;
    // Filtered rather than trimmed: history_ is trimmed only when rates arrive, and this method is
    // const.
    for (const RatePoint& point : history_)
        if (point.time >= oldest)
            recent.push_back(point);
    return recent;
}
