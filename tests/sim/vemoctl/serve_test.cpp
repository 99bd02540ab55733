// vemoctl serve against vemo-sim: /metrics read by the Prometheus client's
// own parser, the rates near the simulator's truth, counters that grow with
// the rate and never go back over a reconnect, nothing old served as current
// when the device stops its live data, and slow clients that cannot delay
// the device's watchdog.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <vector>

#include "loopback.h"
#include "serve.h"
#include "simprocess.h"
#include "wiretap.h"

using namespace servetest;

namespace {

const char kRecordTime[] = "vemo_last_record_timestamp_seconds";

// The counters grow by whole seconds of the device's counts, one sum per
// ten records. Waits for the next sum to arrive and returns the samples
// then, so that a growth between two such moments covers whole seconds and
// the record times beside them say which, however late the tool took them.
Samples AtNextSum(const Serve& serve) {
    const auto counter = [](const std::string& text) {
        const std::string name = "\nvemo_counts_total{channel=\"a\"} ";
        const size_t at = text.find(name);
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at + 1) - at);
    };
    const std::string before = counter(HttpGet(serve.Port(), "/metrics"));
    const auto end = Clock::now() + std::chrono::seconds(5);
    std::string text;
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        text = HttpGet(serve.Port(), "/metrics");
    } while (counter(text) == before && Clock::now() < end);
    return Parse(text);
}

}  // namespace

TEST(VemoctlServe, MetricsParseAndFollowTheDevice) {
    SimProcess sim({"--seed", "7", "--param", "SMOOTHCHA=10", "--param", "BKGCHA=0", "--param", "SMOOTHCHB=10",
                    "--param", "BKGCHB=0"});
    Serve serve(sim.TcpPort(), {"--alarm", "A=1"});
    ASSERT_NE(serve.Port(), 0) << serve.Tool().Err();
    ASSERT_TRUE(serve.WaitFor("vemo_connected", 1, 20)) << serve.Tool().Err();
    std::this_thread::sleep_for(std::chrono::seconds(11));  // the smoothing filled

    const auto truth = SimRates(sim);
    const Samples m = serve.Metrics();
    for (const char* name : {"vemo_rate_cps{channel=a}", "vemo_rate_cps{channel=b}", "vemo_input_rate_cps",
                             "vemo_rate_sigma_cps{channel=a}", "vemo_dead_time_factor",
                             "vemo_status_flag{flag=watchdog_alert}", "vemo_high_voltage_volts",
                             "vemo_last_record_timestamp_seconds",
                             "vemo_device_info{detector=MCA (1\"-PMT+NaI), Rev 1.05, HW Rev 3, SN 4711,firmware=2.42,serial=12345}"})
        EXPECT_EQ(m.count(name), 1u) << name;
    EXPECT_EQ(m.at("vemo_alarm{channel=a}"), 1);
    EXPECT_EQ(m.at("vemo_high_voltage_volts"), 700);
    for (const char* channel : {"a", "b"}) {
        const double rate = m.at(std::string("vemo_rate_cps{channel=") + channel + "}");
        const double sigma = m.at(std::string("vemo_rate_sigma_cps{channel=") + channel + "}");
        EXPECT_GT(sigma, 0);
        EXPECT_NEAR(rate, truth.at(std::string("cnt") + channel), 4 * sigma) << channel;
    }

    // The raw counts grow by the rate the device saw (the true rate thinned
    // by its dead time), measured between two arrivals of a second's sum.
    const Samples start = AtNextSum(serve);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const Samples end = AtNextSum(serve);
    const double seconds = end.at(kRecordTime) - start.at(kRecordTime);
    const double grown = end.at("vemo_counts_total{channel=a}") - start.at("vemo_counts_total{channel=a}");
    const double seen = truth.at("cnta") / m.at("vemo_dead_time_factor");
    EXPECT_NEAR(grown / seconds, seen, 0.1 * seen);
}

TEST(VemoctlServe, ReconnectsAfterTheDeviceVanishesAndCountersNeverGoBack) {
    SimProcess sim;
    Serve serve(sim.TcpPort());
    ASSERT_TRUE(serve.WaitFor("vemo_connected", 1, 20)) << serve.Tool().Err();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const Samples before = serve.Metrics();
    sim.Kill();
    ASSERT_TRUE(serve.WaitFor("vemo_connected", 0, 15));
    const Samples dropped = serve.Metrics();
    EXPECT_EQ(dropped.count("vemo_rate_cps{channel=a}"), 0u) << "no stale rate while the device is gone";
    sim.Restart();
    ASSERT_TRUE(serve.WaitFor("vemo_connected", 1, 30)) << serve.Tool().Err();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const Samples after = serve.Metrics();
    for (const char* counter : {"vemo_counts_total{channel=a}", "vemo_counts_total{channel=b}",
                                "vemo_counts_total{channel=input}"}) {
        EXPECT_GE(dropped.at(counter), before.at(counter)) << counter;
        EXPECT_GT(after.at(counter), dropped.at(counter)) << counter;
    }
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

bool WaitUntil(const std::function<bool()>& done, int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The device keeps answering but stops its live records ("Init" pressed on
// another link, a hung live task): within a few seconds the rates, the alarm
// and the status are withdrawn on /metrics and /state.json, the device
// counts as sending no live data, and it is asked for it again. After a
// reconnect a device still silent is not taken for live; once it sends
// again, everything is current again.
TEST(VemoctlServe, LiveDataThatStopsIsWithdrawnUntilItComesAgain) {
    SimProcess sim;
    WireTap tap(sim.TcpPort());
    Serve serve(tap.Port(), {"--alarm", "A=1"});
    ASSERT_TRUE(serve.WaitFor("vemo_alarm{channel=a}", 1, 20)) << serve.Tool().Err();
    const Samples before = serve.Metrics();
    EXPECT_EQ(before.at("vemo_live_data"), 1);
    EXPECT_EQ(before.count("vemo_rate_cps{channel=a}"), 1u);

    sim.Control("mute live");
    const auto muted = Clock::now();
    const size_t asked = Count(tap.Sent(), "!SR 10\n");
    ASSERT_TRUE(serve.WaitFor("vemo_live_data", 0, 8)) << serve.Tool().Err();
    std::printf("rates withdrawn %.1f s after the device went silent\n",
                std::chrono::duration<double>(Clock::now() - muted).count());
    const Samples silent = serve.Metrics();
    EXPECT_EQ(silent.at("vemo_connected"), 1);
    EXPECT_EQ(silent.at("vemo_high_voltage_volts"), 700);
    EXPECT_EQ(silent.at("vemo_alarm_level_cps{channel=a}"), 1);
    EXPECT_GE(silent.at("vemo_counts_total{channel=a}"), before.at("vemo_counts_total{channel=a}"));
    for (const char* gone : {"vemo_rate_cps{channel=a}", "vemo_rate_cps{channel=b}", "vemo_input_rate_cps",
                             "vemo_rate_sigma_cps{channel=a}", "vemo_alarm{channel=a}",
                             "vemo_status_flag{flag=detector_error}"})
        EXPECT_EQ(silent.count(gone), 0u) << gone << " still served";
    const nlohmann::json state = nlohmann::json::parse(HttpGet(serve.Port(), "/state.json"));
    EXPECT_EQ(state["connected"], true);
    EXPECT_EQ(state["live"], false);
    EXPECT_EQ(state["rates"], false);
    EXPECT_TRUE(state["a"]["rate"].is_null()) << state.dump();
    EXPECT_EQ(state["a"]["alarm"], false);
    EXPECT_EQ(state["a"]["level"], 1);
    EXPECT_TRUE(state["status"].is_null());
    EXPECT_EQ(state["lastRecord"].get<double>(), silent.at("vemo_last_record_timestamp_seconds"));
    EXPECT_NE(serve.Tool().Err().find("No live data from the device since "), std::string::npos)
        << serve.Tool().Err();

    // The live page's ten minutes: one point a second while records came,
    // none while they do not, each at the time its rates were served.
    const auto history = [&] { return nlohmann::json::parse(HttpGet(serve.Port(), "/history.json"))["points"]; };
    const nlohmann::json kept = history();
    ASSERT_GE(kept.size(), 1u);
    EXPECT_LE(kept.back()[0].get<double>(), silent.at("vemo_last_record_timestamp_seconds"));
    EXPECT_GE(kept.back()[0].get<double>(), silent.at("vemo_last_record_timestamp_seconds") - 1.5);

    // Ten seconds into the silence the device is asked for its records again.
    EXPECT_TRUE(WaitUntil([&] { return Count(tap.Sent(), "!SR 10\n") > asked; }, 15)) << tap.Sent();
    EXPECT_EQ(history().size(), kept.size()) << "points while the device sent nothing";
    EXPECT_EQ(serve.Metrics().at("vemo_live_data"), 0);

    // A reconnect to the silent device: connected, and still no live data.
    sim.Control("drop");
    ASSERT_TRUE(serve.WaitFor("vemo_connected", 0, 10)) << serve.Tool().Err();
    ASSERT_TRUE(serve.WaitFor("vemo_connected", 1, 15)) << serve.Tool().Err();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Samples reconnected = serve.Metrics();
    EXPECT_EQ(reconnected.at("vemo_live_data"), 0);
    EXPECT_EQ(reconnected.count("vemo_rate_cps{channel=a}"), 0u);

    sim.Control("resume");
    ASSERT_TRUE(serve.WaitFor("vemo_alarm{channel=a}", 1, 10)) << serve.Tool().Err();
    const Samples again = serve.Metrics();
    EXPECT_EQ(again.at("vemo_live_data"), 1);
    EXPECT_EQ(again.count("vemo_rate_cps{channel=a}"), 1u);
    EXPECT_EQ(again.at("vemo_status_flag{flag=detector_error}"), 0);
    EXPECT_GT(again.at("vemo_counts_total{channel=a}"), silent.at("vemo_counts_total{channel=a}"));
    const nlohmann::json live = nlohmann::json::parse(HttpGet(serve.Port(), "/state.json"));
    EXPECT_EQ(live["live"], true);
    const nlohmann::json resumed = history();
    ASSERT_GT(resumed.size(), kept.size());
    bool served = false;
    for (const auto& point : resumed)
        served = served || (point[0].get<double>() == live["ratesTime"].get<double>() &&
                            point[1].get<double>() == live["a"]["rate"].get<double>());
    EXPECT_TRUE(served) << "no point for the rates served";
    EXPECT_TRUE(live["a"]["rate"].is_number()) << live.dump();
    EXPECT_NE(serve.Tool().Err().find("Live data from the device again at "), std::string::npos)
        << serve.Tool().Err();
}

TEST(VemoctlServe, SlowClientsDoNotDelayTheWatchdogOrTheRates) {
    SimProcess sim;
    WireTap tap(sim.TcpPort());
    Serve serve(tap.Port());
    ASSERT_TRUE(serve.WaitFor("vemo_connected", 1, 20)) << serve.Tool().Err();
    ASSERT_TRUE(serve.WaitForSample("vemo_rate_cps{channel=a}", 5)) << "no rates yet";

    // A hundred clients that each send one byte of a request a second, from
    // four addresses, each within its share of the server's places.
    std::vector<int> clients;
    for (int i = 0; i < 100; ++i) {
        const int fd = loopback::ConnectFrom(10 + i % 4, serve.Port());
        ASSERT_GE(fd, 0);
        clients.push_back(fd);
    }
    const std::string request = "GET /metrics HTTP/1.1\r\nHost: x\r\n";
    const size_t watchdogBefore = [&] {
        size_t n = 0;
        const std::string sent = tap.Sent();
        for (size_t at = sent.find("!WATCHDOG 1\n"); at != std::string::npos; at = sent.find("!WATCHDOG 1\n", at + 1))
            ++n;
        return n;
    }();
    const auto start = Clock::now();
    double slowestGetMs = 0;
    for (int second = 0; second < 8; ++second) {
        for (int fd : clients)
            send(fd, &request[second % request.size()], 1, MSG_NOSIGNAL);
        const auto asked = Clock::now();
        const std::string metrics = HttpGet(serve.Port(), "/metrics");
        slowestGetMs = std::max(slowestGetMs, std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
        const Samples m = Parse(metrics);
        EXPECT_EQ(m.count("vemo_rate_cps{channel=a}"), 1u) << "rates still served at second " << second;
        std::this_thread::sleep_until(start + std::chrono::seconds(second + 1));
    }
    size_t watchdog = 0;
    const std::string sent = tap.Sent();
    for (size_t at = sent.find("!WATCHDOG 1\n"); at != std::string::npos; at = sent.find("!WATCHDOG 1\n", at + 1))
        ++watchdog;
    // Once a second: eight seconds give seven or more refreshes however the
    // ticks fall.
    EXPECT_GE(watchdog - watchdogBefore, 7u);
    std::printf("slowest /metrics with 100 slow clients: %.1f ms; watchdog refreshes in 8 s: %zu\n", slowestGetMs,
                watchdog - watchdogBefore);
    for (int fd : clients)
        loopback::CloseFd(fd);
}

TEST(VemoctlServe, SigtermSendsTheClosingSequence) {
    SimProcess sim;
    WireTap tap(sim.TcpPort());
    Serve serve(tap.Port());
    ASSERT_TRUE(serve.WaitFor("vemo_connected", 1, 20));
    serve.Tool().Signal(SIGTERM);
    EXPECT_EQ(serve.Tool().Wait(10000), 0);
    ASSERT_TRUE(tap.WaitClosed(5000));
    const std::string closing = "!DIAG 0\n!SR 0\n!WATCHDOG 0\n!DIAG 0\n!SR 0\n";
    const std::string sent = tap.Sent();
    ASSERT_GE(sent.size(), closing.size());
    EXPECT_EQ(sent.substr(sent.size() - closing.size()), closing);
}

TEST(VemoctlServe, ListenAddressMustBeNumericWithAPort) {
    for (const char* listen : {"localhost:9464", "127.0.0.1", "127.0.0.1:70000", "[::1]9464"}) {
        const ToolResult result = Vemoctl({"--host", "127.0.0.1", "serve", "--listen", listen});
        EXPECT_EQ(result.code, 1) << listen;
        EXPECT_NE(result.err.find("Expected ADDRESS:PORT"), std::string::npos) << result.err;
    }
}
