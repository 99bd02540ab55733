#include "monitor/monitor.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "device/vemo/box.h"
#include "device/vemo/systemparameters.h"
#include "lab/isotime.h"
#include "session/devicesession.h"
#include "session/searchvemoproc.h"
#include "util/exceptiontext.h"
#include "util/log.h"

namespace {

using Clock = std::chrono::steady_clock;

double NowSinceEpoch() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

Monitor::Monitor(const CommSettings& settings, const Lab::AlarmLevels& alarmLevels, AlarmHandler onAlarm)
    : settings_(settings), onAlarm_(std::move(onAlarm)) {
    alarm_.SetLevels(alarmLevels);
}

int Monitor::ReconnectPauseSeconds(int failures) {
    constexpr int kLongest = 30;
    if (failures <= 0)
        return 0;
    return failures > 5 ? kLongest : std::min(kLongest, 1 << (failures - 1));
}

void Monitor::Run() {
    int failures = 0;
    while (!stop_) {
        if (failures > 0 && PauseOrStop(ReconnectPauseSeconds(failures)))
            break;
        DeviceSession session;
        if (!ConnectOnce(session)) {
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
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    stopped_.notify_all();
}

bool Monitor::PauseOrStop(int seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    return stopped_.wait_for(lock, std::chrono::seconds(seconds), [this] { return stop_.load(); });
}

bool Monitor::ConnectOnce(DeviceSession& session) {
    try {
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
    snapshot_.connected = true;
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
    try {
        while (!stop_) {
            const DeviceSession::TickResult tick = session.Tick();
            if (tick.status) {
                std::lock_guard<std::mutex> lock(mutex_);
                snapshot_.status = *tick.status;
                snapshot_.haveStatus = true;
                snapshot_.lastRecordTime = NowSinceEpoch();
            }
            if (tick.rates)
                TakeRates(session, tick.rates->channel, tick.rates->counts, tick.rates->input,
                          tick.rates->deadTimeFactor, tick.rates->sigma);
            next += std::chrono::milliseconds(DeviceSession::kTickMs);
            std::this_thread::sleep_until(next);
        }
        session.Drop();
    } catch (...) {
        VEMO_LOG("monitor", "Monitor::Run")("Device dropped: %s", CurrentExceptionText("%s"));
        session.Drop();
    }
    alarm_.Reset();
    SetConnected(false);
}

void Monitor::TakeRates(const DeviceSession& session, const double (&rates)[2], const double (&counts)[3],
                        double input, double factor, const double (&sigma)[2]) {
    const std::string time = Lab::IsoLocalTimeNow();
    for (const Lab::RateAlarm::Change& change : alarm_.Update(rates, time))
        if (onAlarm_)
            onAlarm_(change, time);
    std::lock_guard<std::mutex> lock(mutex_);
    MonitorSnapshot& s = snapshot_;
    s.haveRates = true;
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
}

void Monitor::SetConnected(bool connected) {
    std::lock_guard<std::mutex> lock(mutex_);
    snapshot_.connected = connected;
    if (!connected) {
        snapshot_.haveRates = false;
        snapshot_.haveStatus = false;
        snapshot_.alarm[0] = snapshot_.alarm[1] = false;
    }
}

MonitorSnapshot Monitor::Snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return snapshot_;
}
