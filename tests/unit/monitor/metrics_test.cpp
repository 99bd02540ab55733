// The monitoring endpoint's texts: the Prometheus exposition of a snapshot,
// the live page's JSON, and the reconnect pauses.
#include <gtest/gtest.h>

#include <string>

#include "monitor/monitor.h"
#include "monitor/monitorsnapshot.h"
#include "tempdir.h"
#include "toolprocess.h"

namespace {

// Builds a snapshot with every part present: connected, live, with rates, a status word, an alarm
// on A with its level, a high voltage and device data. The tests below clear single flags on a
// copy to see which samples drop out.
MonitorSnapshot Connected() {
    MonitorSnapshot s;
    s.connected = true;
    s.live = true;
    s.haveRates = true;
    s.rate[0] = 812.5;
    s.rate[1] = 20.25;
    s.inputRate = 3100;
    s.sigma[0] = 28.5;
    s.sigma[1] = 4.5;
    s.deadTimeFactor = 1.25;
    s.countsTotal[0] = 81250;
    s.countsTotal[1] = 2025;
    s.countsTotal[2] = 310000;
    s.haveStatus = true;
    s.status = 0x0040 | 0x8000;  // watchdog alert, parameters damaged
    s.alarm[0] = true;
    s.alarmLevel[0] = 750;
    s.highVoltage = 712.5;
    s.lastRecordTime = 1797184258.125;
    s.ratesTime = 1797184257.5;
    s.haveDevice = true;
    s.serial = 4321;
    // Firmware 205 must be written as "2.05" in both the exposition and the JSON.
    s.firmware = 205;
    // Holds a quote and a backslash, and both the label value and the JSON string have to escape
    // each of them.
    s.detector = "MCA (1\"-PMT+NaI) \\ test";
    return s;
}

// Matches a whole line, because the appended line feed keeps a sample from matching a longer line
// that merely starts with it, e.g. "vemo_connected 1" inside "vemo_connected 10".
bool Has(const std::string& text, const std::string& line) {
    return text.find(line + "\n") != std::string::npos;
}

}  // namespace

TEST(MetricsText, ConnectedDeviceWithRates) {
    const std::string text = MetricsText(Connected());
    // Values are printed as short as they read: 3100 and 750 have no decimal point, and 812.5 and
    // 20.25 have no trailing zeros.
    const char* const lines[] = {
        "# HELP vemo_rate_cps Count rate shown for a channel (smoothed, background subtracted).",
        "# TYPE vemo_rate_cps gauge",
        "vemo_rate_cps{channel=\"a\"} 812.5",
        "vemo_rate_cps{channel=\"b\"} 20.25",
        "vemo_input_rate_cps 3100",
        "vemo_rate_sigma_cps{channel=\"a\"} 28.5",
        "vemo_dead_time_factor 1.25",
        "# TYPE vemo_counts_total counter",
        "vemo_counts_total{channel=\"a\"} 81250",
        "vemo_counts_total{channel=\"input\"} 310000",
        "vemo_status_flag{flag=\"watchdog_alert\"} 1",
        "vemo_status_flag{flag=\"parameters_damaged\"} 1",
        "vemo_status_flag{flag=\"detector_error\"} 0",
        "vemo_alarm{channel=\"a\"} 1",
        "vemo_alarm{channel=\"b\"} 0",
        "vemo_alarm_level_cps{channel=\"a\"} 750",
        "vemo_high_voltage_volts 712.5",
        "vemo_connected 1",
        "vemo_live_data 1",
        "vemo_last_record_timestamp_seconds 1797184258.125",
        // Quotes and backslashes in a label value are escaped.
        "vemo_device_info{serial=\"4321\",firmware=\"2.05\",detector=\"MCA (1\\\"-PMT+NaI) \\\\ test\"} 1",
    };
    for (const char* line : lines)
        EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
    // Channel B has no level: no sample says it has one of 0.
    EXPECT_EQ(text.find("vemo_alarm_level_cps{channel=\"b\"}"), std::string::npos) << text;
}

// The device answers but has sent no record for a few seconds: what it sent
// last is not its present state, so none of it is served; the connection,
// the counters, the set high voltage and the alarm levels are.
TEST(MetricsText, SilentDeviceHasNoRateAlarmOrStatus) {
    // Only live is cleared; connected, the counters and the device data stay, so the test isolates
    // what depends on fresh records.
    MonitorSnapshot s = Connected();
    s.live = false;
    const std::string text = MetricsText(s);
    for (const char* line : {"vemo_connected 1", "vemo_live_data 0", "vemo_counts_total{channel=\"a\"} 81250",
                             "vemo_high_voltage_volts 712.5", "vemo_alarm_level_cps{channel=\"a\"} 750",
                             "vemo_last_record_timestamp_seconds 1797184258.125"})
        EXPECT_TRUE(Has(text, line)) << line << "\n" << text;
    for (const char* stale : {"vemo_rate_cps", "vemo_rate_sigma_cps", "vemo_input_rate_cps", "vemo_dead_time_factor",
                              "vemo_alarm{", "vemo_status_flag{"})
        EXPECT_EQ(text.find(stale), std::string::npos) << stale << "\n" << text;
    // In the JSON, rates, sigmas, input and status become null and flags an empty list. The level
    // of A (750) and the device stay, and alarm reads false even though the snapshot's alarm on A
    // is still set.
    EXPECT_EQ(StateJson(s),
              "{\"connected\":true,\"live\":false,\"rates\":false,\"lastRecord\":1797184258.125,\"ratesTime\":null,"
              "\"a\":{\"rate\":null,\"sigma\":null,\"alarm\":false,\"level\":750},"
              "\"b\":{\"rate\":null,\"sigma\":null,\"alarm\":false,\"level\":null},\"input\":null,\"status\":null,"
              "\"flags\":[],"
              "\"device\":{\"serial\":4321,\"firmware\":\"2.05\",\"detector\":\"MCA (1\\\"-PMT+NaI) \\\\ test\"}}");
}

TEST(MetricsText, DroppedDeviceKeepsCountersAndNamesNoStaleRate) {
    // Clearing connected also drops the high voltage, which the silent case keeps. The device_info
    // family stays, because the device's data is still held.
    MonitorSnapshot s = Connected();
    s.connected = false;
    const std::string text = MetricsText(s);
    EXPECT_TRUE(Has(text, "vemo_connected 0"));
    EXPECT_TRUE(Has(text, "vemo_live_data 0"));
    EXPECT_TRUE(Has(text, "vemo_counts_total{channel=\"b\"} 2025"));
    EXPECT_TRUE(Has(text, "# TYPE vemo_device_info gauge"));
    for (const char* stale : {"vemo_rate_cps", "vemo_high_voltage_volts", "vemo_alarm{", "vemo_status_flag{"})
        EXPECT_EQ(text.find(stale), std::string::npos) << stale;

    // A default, never-connected snapshot still reports the counters, at 0. With no device and no
    // record, there is no device_info and no last-record timestamp.
    const std::string fresh = MetricsText(MonitorSnapshot{});
    EXPECT_TRUE(Has(fresh, "vemo_counts_total{channel=\"a\"} 0"));
    EXPECT_EQ(fresh.find("vemo_device_info"), std::string::npos);
    EXPECT_EQ(fresh.find("vemo_last_record_timestamp_seconds"), std::string::npos);
}

TEST(MetricsText, StatusFlagsOnlyOnceTheConnectionHasARecord) {
    // Connected again, no record of this connection yet: the status word
    // held is the last connection's.
    MonitorSnapshot s = Connected();
    // haveStatus is false while connected and live, so the held status word must appear neither as
    // flags in the text nor in the JSON.
    s.haveStatus = false;
    const std::string text = MetricsText(s);
    EXPECT_TRUE(Has(text, "vemo_connected 1"));
    EXPECT_EQ(text.find("vemo_status_flag"), std::string::npos) << text;
    const std::string json = StateJson(s);
    EXPECT_NE(json.find("\"status\":null,\"flags\":[]"), std::string::npos) << json;
}

TEST(MetricsText, LineFeedInALabelValueIsEscaped) {
    MonitorSnapshot s = Connected();
    // A line feed inside a label value must be written as backslash n, since a raw one would end
    // the sample line.
    s.detector = "MCA\nsecond line";
    EXPECT_TRUE(Has(MetricsText(s),
                    "vemo_device_info{serial=\"4321\",firmware=\"2.05\",detector=\"MCA\\nsecond line\"} 1"));
}

// Prometheus' own linter, on every shape the text takes.
TEST(MetricsText, PromtoolFindsNothingToLint) {
    MonitorSnapshot odd = Connected();
    odd.detector = "MCA (1\"-PMT+NaI) \\ test\nsecond line";
    MonitorSnapshot dropped = Connected();
    dropped.connected = false;
    MonitorSnapshot waiting = Connected();
    waiting.haveStatus = false;
    waiting.haveRates = false;
    MonitorSnapshot silent = Connected();
    silent.live = false;
    // This snapshot is left never connected with only the B level set, to lint a text whose one
    // alarm level belongs to B.
    MonitorSnapshot levels;
    levels.alarmLevel[1] = 2.5e3;
    const struct {
        const char* what;
        MonitorSnapshot snapshot;
    } cases[] = {{"connected", Connected()}, {"quote, backslash and line feed in a label", odd},
                 {"dropped", dropped}, {"reconnected, no record yet", waiting}, {"never connected", {}},
                 {"connected, no records for a while", silent}, {"never connected, alarm level of B", levels}};
    TempDir tmp;
    for (const auto& c : cases) {
        WriteFileText(tmp / "metrics.txt", MetricsText(c.snapshot));
        // Runs promtool from /usr/bin through the shell, with the written file on its standard
        // input.
        const ToolResult lint = RunTool("/bin/sh", {"-c", "/usr/bin/promtool check metrics < '" + tmp / "metrics.txt" + "'"});
        // A pass needs exit code 0 and no output at all, so any lint remark fails the case.
        EXPECT_EQ(lint.code, 0) << c.what << "\n" << lint.out << lint.err;
        EXPECT_EQ(lint.out + lint.err, "") << c.what;
    }
}

TEST(StateJson, WhatTheLivePageShows) {
    // status 32832 is 0x0040 plus 0x8000, and flags lists the names of those two bits, in that
    // order.
    EXPECT_EQ(StateJson(Connected()),
              "{\"connected\":true,\"live\":true,\"rates\":true,\"lastRecord\":1797184258.125,"
              "\"ratesTime\":1797184257.5,\"a\":{\"rate\":812.5,\"sigma\":28.5,\"alarm\":true,\"level\":750},"
              "\"b\":{\"rate\":20.25,\"sigma\":4.5,\"alarm\":false,\"level\":null},\"input\":3100,\"status\":32832,"
              "\"flags\":[\"watchdog_alert\",\"parameters_damaged\"],"
              "\"device\":{\"serial\":4321,\"firmware\":\"2.05\",\"detector\":\"MCA (1\\\"-PMT+NaI) \\\\ test\"}}");
    // In an empty snapshot, every value without data is null, device included, while connected,
    // live and rates are false.
    EXPECT_EQ(StateJson(MonitorSnapshot{}),
              "{\"connected\":false,\"live\":false,\"rates\":false,\"lastRecord\":null,\"ratesTime\":null,"
              "\"a\":{\"rate\":null,\"sigma\":null,\"alarm\":false,\"level\":null},"
              "\"b\":{\"rate\":null,\"sigma\":null,\"alarm\":false,\"level\":null},\"input\":null,\"status\":null,"
              "\"flags\":[],\"device\":null}");
}

TEST(HistoryJson, SecondsOldestFirst) {
    RateHistory history;
    // Each point becomes [time, rate A, rate B] in the order pushed. A negative rate such as -1.5
    // passes through unchanged, and 0 is written without a decimal.
    history.push_back(RatePoint{1797184257.5, {812.5, 20.25}});
    history.push_back(RatePoint{1797184258.5, {-1.5, 0}});
    EXPECT_EQ(HistoryJson(history), "{\"points\":[[1797184257.5,812.5,20.25],[1797184258.5,-1.5,0]]}");
    // An empty history still gives an object with an empty points list.
    EXPECT_EQ(HistoryJson(RateHistory{}), "{\"points\":[]}");
}

TEST(Monitor, ReconnectPausesGrowToHalfAMinute) {
    // There is no pause before the first try. After that the pause doubles from 1 s with each
    // failure (1, 2, 4, 8, 16), and the next doubling, 32, is capped at 30.
    const int expected[] = {0, 1, 2, 4, 8, 16, 30, 30, 30};
    for (int failures = 0; failures < 9; ++failures)
        EXPECT_EQ(Monitor::ReconnectPauseSeconds(failures), expected[failures]) << failures;
    // A failure count far beyond the point where the cap is reached still gives 30.
    EXPECT_EQ(Monitor::ReconnectPauseSeconds(1000), 30);
}
