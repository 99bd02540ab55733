/*
 * Checks the simulator's live data against an independent count model: the record layout and
 * pacing, a minute of counts with dead time, a high-voltage scan, the watchdog and status bits,
 * and a change of source. Rates reads the simulator's own expected rates through its control
 * channel, so they can be compared with the model almost exactly. Count sums the "@" records a
 * LineClient receives, and ExpectPoisson judges those sums statistically. Each test starts its own
 * simulator, some with a speed factor so that simulated seconds pass faster than real ones.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <sstream>
#include <thread>

#include "lineclient.h"
#include "simprocess.h"

namespace {

// The count model as documented in sim/README.md, written down again here so
// that the simulator is checked against the description, not against itself.
struct Model {
    bool source = true;
    double peak = 661.7;

    // Expected rate in [lo, hi] in events/s. It is an exponential background 150·e^(-E/150)
    // integrated over the window. With a source it adds 65 % of 3000 events/s spread evenly from 0
    // to the Compton edge and 35 % in a Gaussian photopeak. Example: Between(620, 710) at 661.7
    // keV has about 1.1 from background, nothing from the plateau (the edge is near 477 keV) and
    // about 0.976 × 1050 from the peak, roughly 1026 events/s in all.
    double Between(double lo, double hi) const {  // true keV, events/s
        lo = std::max(lo, 0.0);
        if (hi <= lo)
            return 0.0;
        double r = 150.0 * (std::exp(-lo / 150.0) - (std::isinf(hi) ? 0.0 : std::exp(-hi / 150.0)));
        if (!source)
            return r;
        // Compton edge E·k/(1+k) with k = 2E/511. For 661.7 keV, k ≈ 2.59 and the edge ≈ 477 keV.
        double k = 2.0 * peak / 511.0;
        double edge = peak * k / (1.0 + k);
        r += 3000.0 * 0.65 * std::max(0.0, std::min(hi, edge) - lo) / edge;
        // A resolution of 7 % FWHM at 661.7 keV, turned into sigma by dividing by 2.3548 (about
        // 19.7 keV), and widening with the square root of the energy.
        double sigma = 0.07 * 661.7 / 2.3548 * std::sqrt(peak / 661.7);
        auto cdf = [&](double e) { return std::isinf(e) ? 1.0 : 0.5 * std::erfc(-(e - peak) / sigma / std::sqrt(2.0)); };
        return r + 3000.0 * 0.35 * (cdf(hi) - cdf(lo));
    }
};

std::map<std::string, double> Rates(SimProcess& sim) {
    std::map<std::string, double> out;
    // The reply begins with a three-character prefix, then whitespace-separated name=value items
    // such as cnta, cntb and live, each stored by name.
    std::istringstream in(sim.Control("rates").substr(3));
    for (std::string item; in >> item;) {
        auto eq = item.find('=');
        out[item.substr(0, eq)] = std::stod(item.substr(eq + 1));
    }
    return out;
}

struct Totals {
    double a = 0, b = 0, i1 = 0, i2 = 0, live = 0, real = 0;
    size_t records = 0;
};

Totals Count(LineClient& c, size_t n) {
    Totals t;
    for (const auto& r : c.Records(n, 60000)) {
        t.a += RecordItem(r, "CNTA");
        t.b += RecordItem(r, "CNTB");
        t.i1 += RecordItem(r, "CNTI1");
        t.i2 += RecordItem(r, "CNTI2");
        // LIVETIME and REALTIME count 120e6 ticks per second, so a 0.1 s record carries
        // REALTIME=12000000.
        t.live += RecordItem(r, "LIVETIME") / 120e6;
        t.real += RecordItem(r, "REALTIME") / 120e6;
        ++t.records;
    }
    return t;
}

// Within three standard deviations of a Poisson count with this mean.
void ExpectPoisson(double counted, double mean, const char* what) {
    // The tolerance is 3·sqrt(mean), with the mean floored at 1 so that an expected count of zero
    // still allows up to 3.
    EXPECT_LE(std::fabs(counted - mean), 3.0 * std::sqrt(std::max(mean, 1.0)))
        << what << ": counted " << counted << ", expected " << mean;
}

}  // namespace

TEST(SimLiveData, RecordCarriesEveryItemInOrder) {
    SimProcess sim;
    LineClient c(sim.TcpPort());
    EXPECT_EQ(c.Ask("!SR 10"), "=SR 10=OK");
    auto records = c.Records(2, 3000);
    ASSERT_EQ(records.size(), 2u);
    const char* items[] = {"STATUS", "V", "T", "T2", "T3", "T4", "DIN", "CNTA", "CNTB", "CNTI1", "CNTI2",
                           "CNTPLUP", "CNTOVFLW", "CNTNOISE", "LIVETIME", "REALTIME"};
    std::string expected = "@";
    for (const char* item : items) {
        long long v = RecordItem(records[0], item);
        EXPECT_GE(v, 0) << item;
        // The record is rebuilt from its own values in the listed order, so equality proves the
        // order and that no other item is present.
        expected += std::string(expected.size() > 1 ? ";" : "") + item + "=" + std::to_string(v);
    }
    EXPECT_EQ(records[0], expected);
    EXPECT_EQ(RecordItem(records[0], "REALTIME"), 12000000);
    EXPECT_NEAR(RecordItem(records[0], "V"), 240, 1);
    EXPECT_EQ(c.Ask("!SR 0"), "=SR 0=OK");
    // After SR 0, no further record may arrive within 400 ms.
    EXPECT_TRUE(c.Records(1, 400).empty());
}

TEST(SimLiveData, TenRecordsPerSecondOfRealTime) {
    SimProcess sim;
    LineClient c(sim.TcpPort());
    c.Ask("!SR 10");
    auto start = std::chrono::steady_clock::now();
    // The clock starts once SR 10 is acknowledged, so the first record may follow almost at once.
    // 1.7 s leaves room for scheduling below the roughly 1.9 s that the spacing alone needs.
    auto records = c.Records(20, 5000);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(records.size(), 20u);
    EXPECT_GT(seconds, 1.7);  // 20 records at 0.1 s cannot arrive much faster
}

// Sixty simulated seconds of counting, with and without the source, agree
// with the model within three standard deviations; dead time thins every
// channel by 1/(1 + n tau), which the program's correction undoes.
TEST(SimLiveData, CountsOverAMinuteMatchTheModel) {
    for (bool source : {true, false}) {
        // Speed 30 turns the 60 simulated seconds into about 2 real ones, and the fixed seed makes
        // the counts repeatable.
        SimProcess sim({"--speed", "30", "--seed", "4711"});
        if (!source) {
            EXPECT_EQ(sim.Control("source out"), "OK source=none");
        }
        LineClient c(sim.TcpPort());
        EXPECT_EQ(c.Ask("!DEADTIME 20000"), "=DEADTIME 20000=OK");  // 20 us: visible thinning
        Model m;
        m.source = source;
        const double inf = std::numeric_limits<double>::infinity();
        const double i1 = m.Between(5, inf);
        // Non-paralysable dead time: the live fraction is 1/(1 + N·tau), with N the CNTI1 input
        // rate above 5 keV. With the source, N ≈ 145 + 1930 + 1050 ≈ 3125/s, so live ≈ 1/1.0625 ≈
        // 0.94.
        const double live = 1.0 / (1.0 + i1 * 20e-6);
        auto rates = Rates(sim);
        // The simulator's stated rates must match the model almost exactly. The counting below is
        // only held to Poisson scatter.
        EXPECT_NEAR(rates["cnta"], m.Between(620, 710), 1e-3);
        EXPECT_NEAR(rates["cntb"], m.Between(50, 2000), 1e-3);
        EXPECT_NEAR(rates["live"], live, 1e-5);
        c.Ask("!SR 10");
        // 600 records at ten per second are the 60 s of simulated time.
        Totals t = Count(c, 600);
        ASSERT_EQ(t.records, 600u);
        EXPECT_NEAR(t.real, 60.0, 1e-6);
        EXPECT_NEAR(t.live, 60.0 * live, 1e-3);
        ExpectPoisson(t.a, m.Between(620, 710) * live * 60, "CNTA");
        ExpectPoisson(t.b, m.Between(50, 2000) * live * 60, "CNTB");
        ExpectPoisson(t.i1, i1 * live * 60, "CNTI1");
        EXPECT_EQ(t.i1, t.i2);  // both thresholds at 5 keV
        // The program's dead-time correction with the measured CNTI1 rate.
        double n = t.i1 / 60.0;
        ExpectPoisson(t.a / (1.0 - n * 20e-6), m.Between(620, 710) * 60, "corrected CNTA");
    }
}

TEST(SimLiveData, HighVoltageScanPeaksAtTheCalibrationVoltage) {
    SimProcess sim({"--speed", "50", "--seed", "99", "--hv-cal", "712.5"});
    LineClient c(sim.TcpPort());
    c.Ask("!LLCHA 632");  // +-30 keV around Cs137, as the energy calibration sets it
    c.Ask("!ULCHA 692");
    c.Ask("!SR 10");
    double bestVolts = 0;
    double bestCounts = -1;
    // Steps of 2 V from 686 to 740 V. bestCounts starts at -1 so that the first step always
    // becomes the best so far.
    for (int tenths = 6860; tenths <= 7400; tenths += 20) {
        EXPECT_EQ(c.Ask("!DETVOLT " + std::to_string(tenths)), "=DETVOLT " + std::to_string(tenths) + "=OK");
        c.Records(2, 5000);  // the record under way may still have the old voltage
        // 50 records are 5 simulated seconds of channel A.
        double counts = Count(c, 50).a;
        if (counts > bestCounts) {
            bestCounts = counts;
            bestVolts = tenths / 10.0;
        }
    }
    // Within 1 % of the 712.5 V given with --hv-cal.
    EXPECT_NEAR(bestVolts, 712.5, 7.125);
    EXPECT_GT(bestCounts, 1000);
}

TEST(SimLiveData, WatchdogAlertAfterFiveSecondsWithoutRearming) {
    SimProcess sim({"--speed", "2"});  // 5 simulated seconds = 2.5 s
    LineClient c(sim.TcpPort());
    EXPECT_EQ(c.Ask("!DIAG 1"), "=DIAG 1=OK");
    EXPECT_EQ(c.Ask("!WATCHDOG 1"), "=WATCHDOG 1=OK");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // 3 s simulated
    EXPECT_EQ(c.Ask("?STATUS"), "=STATUS=0");
    EXPECT_EQ(c.Ask("!WATCHDOG 1"), "=WATCHDOG 1=OK");  // re-armed
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));  // 4 s since re-arming
    EXPECT_EQ(c.Ask("?STATUS"), "=STATUS=0");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // 7 s since re-arming
    // 64 is 0x40, the watchdog bit, which the record's STATUS item must also carry below.
    EXPECT_EQ(c.Ask("?STATUS"), "=STATUS=64");
    c.Ask("!SR 10");
    auto records = c.Records(1, 2000);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(RecordItem(records[0], "STATUS"), 0x40);
    bool logged = false;
    // The alert also went out as a "#" log line, which Ask and Records collect in logs.
    for (const auto& line : c.logs)
        logged |= line.find("Watchdog alert") != std::string::npos;
    EXPECT_TRUE(logged);
    ExpectConversation(c, {
        Accepted("!INIT"),
        {"?STATUS", "=STATUS=0"},
        {"?SR", "=SR=0"},  // an initialisation stops live data
    });
}

TEST(SimLiveData, WatchdogOffNeverAlerts) {
    SimProcess sim({"--speed", "20"});
    LineClient c(sim.TcpPort());
    EXPECT_EQ(c.Ask("!WATCHDOG 1"), "=WATCHDOG 1=OK");
    EXPECT_EQ(c.Ask("!WATCHDOG 0"), "=WATCHDOG 0=OK");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // 10 s simulated
    EXPECT_EQ(c.Ask("?STATUS"), "=STATUS=0");
}

TEST(SimLiveData, InitClearsWhatAnInitialisationRepairs) {
    SimProcess sim;
    LineClient c(sim.TcpPort());
    // 0x81A0 is 33184. INIT clears 0x0180 of it and leaves 0x8020, which is 32800.
    EXPECT_EQ(sim.Control("status-set fpga,dac,detector,params"), "OK status=0x81A0");
    ExpectConversation(c, {
        {"?STATUS", "=STATUS=33184"},
        Accepted("!INIT"),
        {"?STATUS", "=STATUS=32800"},  // FPGA error and damaged parameters stay
    });
    EXPECT_EQ(sim.Control("status-clear 0x8020"), "OK status=0x0000");
    // An unknown name in the mask list is refused with the list of the names that are accepted.
    EXPECT_EQ(sim.Control("status-set nonsense"), "ERR expected a status mask (number or fpga,watchdog,dac,detector,params)");
}

TEST(SimLiveData, F18SourceMovesThePeak) {
    SimProcess sim;
    LineClient c(sim.TcpPort());
    c.Ask("!LLCHA 481");
    c.Ask("!ULCHA 541");
    double cs = Rates(sim)["cnta"];
    EXPECT_EQ(sim.Control("source f18"), "OK source=f18");
    double f18 = Rates(sim)["cnta"];
    Model m;
    m.peak = 511.0;
    EXPECT_NEAR(f18, m.Between(481, 541), 1e-3);
    // With the 511 keV peak inside 481 to 541 keV, channel A sees more than five times the Cs137
    // rate. Without any source only background remains, about 2 events/s in the model.
    EXPECT_GT(f18, 5 * cs);
    EXPECT_EQ(sim.Control("source out"), "OK source=none");
    EXPECT_LT(Rates(sim)["cnta"], 50);
}
