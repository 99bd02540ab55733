#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

// The device's present state and the counts since the process started, as a
// lab's monitoring system reads them. Filled by the monitor's thread, copied
// out under its lock: the HTTP side never touches the device.
struct MonitorSnapshot {
    bool connected = false;
    // Live records are coming: the last one is at most a few seconds old
    // (LiveWatch). Without them rates, alarms and status are not current.
    bool live = false;
    bool haveRates = false;           // a rates record since the last connect and the last silence
    double rate[2] = {0, 0};          // shown rates A, B (smoothed, background subtracted), cps
    double inputRate = 0;             // input channel, dead-time corrected, cps
    double sigma[2] = {0, 0};         // one standard deviation of the shown rates, cps
    double deadTimeFactor = 1;        // of the last rates record
    double countsTotal[3] = {0, 0, 0};  // raw counts A, B, input since the process started
    bool haveStatus = false;          // a record since the last connect: status is the device's present one
    int32_t status = 0;               // status word of the last record
    bool alarm[2] = {false, false};
    std::optional<double> alarmLevel[2];  // cps, as given to the monitor
    double highVoltage = 0;           // V, while connected
    double lastRecordTime = 0;        // seconds since the epoch; 0 before the first
    double ratesTime = 0;             // when the rates shown came, seconds since the epoch
    bool haveDevice = false;          // a device has been identified (kept after a drop)
    int32_t serial = 0;
    int32_t firmware = 0;             // version x 100
    std::string detector;             // the description the program shows
};

// One second's shown rates of A and B, kept for the live page's chart.
struct RatePoint {
    double time = 0;  // seconds since the epoch
    double rate[2] = {0, 0};
};
using RateHistory = std::deque<RatePoint>;

// The Prometheus text exposition format (version 0.0.4) of a snapshot: HELP
// and TYPE for every family; rates, alarms and status flags only while live
// records come, the high voltage while connected, the counters, the alarm
// levels and the connection and live-data state always.
std::string MetricsText(const MonitorSnapshot& snapshot);

// The same state as one JSON object, for the live page.
std::string StateJson(const MonitorSnapshot& snapshot);

// The kept seconds as {"points":[[time,a,b],...]}, oldest first.
std::string HistoryJson(const RateHistory& history);
