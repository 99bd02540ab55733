// The device session against the simulated Vemo, with no window: what it
// sends on the wire, and the rates it computes from the device's records.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "connect/commsettings.h"
#include "logcapture.h"
#include "loopback.h"
#include "session/devicesession.h"
#include "session/devicewrite.h"
#include "params/parameterfile.h"
#include "tempdir.h"
#include "simprocess.h"
#include "simtruth.h"
#include "device/vemo/box.h"
#include "device/vemo/systemparameters.h"
#include "util/wruntimeerror.h"
#include "util/stopwatch.h"
#include "wiretap.h"

namespace {

// Dead time 100 us, so the correction is about a third; no background, no
// smoothing: each rates record is one second's counts.
const std::vector<std::string> kSimArgs = {"--seed",  "20261213", "--param", "DEADTIME=100000", "--param",
                                           "BKGCHA=0", "--param", "BKGCHB=0", "--param", "SMOOTHCHA=1",
                                           "--param", "SMOOTHCHB=1"};
constexpr double kDeadTime = 100e-6;

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class SessionOnSim : public ::testing::Test {
protected:
    SimProcess sim{kSimArgs};
    WireTap tap{sim.TcpPort()};
    DeviceSession session;
};

}  // namespace

TEST_F(SessionOnSim, ConnectsAfterThePauseWithTheOpeningConversation) {
    LogCapture log;
    const auto start = WireTap::Clock::now();
    session.Connect(TcpTo(tap.Port()));
    ASSERT_TRUE(session.IsConnected());

    WireTap::Clock::time_point accepted;
    ASSERT_TRUE(tap.FirstAccept(&accepted));
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(accepted - start).count(), 500)
        << "the device needs half a second after the probe before it accepts again";
    const std::string opening =
        "!SR 0\n!DIAG 0\n?DEV\n?VER\n?SN\n!WATCHDOG 0\n?FPGA\n!DIAG 1\n!SR 10\n?NIC\n?IP\n?NETMASK\n?IPPORT\n?DHCP\n";
    EXPECT_EQ(tap.Sent().substr(0, opening.size()), opening);
    EXPECT_NE(tap.Sent().find("?RANGECHB\n"), std::string::npos) << "channel parameters read";
    EXPECT_TRUE(log.Contains("Detector found: MCA (1\"-PMT+NaI), Rev 1.05, HW Rev 3, SN 4711")) << log.All();

    EXPECT_EQ(session.DetectorType(), 2);
    EXPECT_DOUBLE_EQ(session.DeadTime(), kDeadTime);
    EXPECT_EQ(session.ChannelParameters()[0].lowerLevel, 620);
    EXPECT_EQ(session.ChannelParameters()[1].range, 10000);
}

TEST_F(SessionOnSim, TicksKickTheWatchdogAndGiveRatesNearTheTruth) {
    session.Connect(TcpTo(tap.Port()));
    const auto truth = ParseRates(sim.Control("rates"));
    const std::string connected = tap.Sent();

    double sums[3] = {0, 0, 0};
    int records = 0;
    for (int tick = 1; tick <= 60; ++tick) {
        const DeviceSession::TickResult result = session.Tick();
        if (result.rates) {
            sums[0] += result.rates->channel[0];
            sums[1] += result.rates->channel[1];
            sums[2] += result.rates->input;
            EXPECT_EQ(result.rates->status, 0);
            ++records;
        }
        const std::string sinceConnect = tap.Sent().substr(connected.size());
        ASSERT_EQ(Count(sinceConnect, "!WATCHDOG 1\n"), static_cast<size_t>(tick / 20)) << "after tick " << tick;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_GE(records, 2);

    // The simulator thins every channel by its live fraction; the session's
    // correction must restore the true rates. One standard deviation of a
    // mean of one-second rates: Poisson noise of the counts seen, and of the
    // input count the correction factor is made from.
    const double input = truth.at("cnti1");
    const double seen = input / (1 + input * kDeadTime);
    const double factor = 1 / (1 - seen * kDeadTime);
    const double factorNoise = kDeadTime * factor * std::sqrt(seen);
    const char* names[3] = {"cnta", "cntb", "cnti1"};
    for (int c = 0; c < 3; ++c) {
        const double expected = truth.at(names[c]);
        const double relative = std::sqrt(factor / expected + factorNoise * factorNoise) *
                                (c == 2 ? factor : 1.0);  // the input rate carries the factor twice
        const double sigma = expected * relative / std::sqrt(records);
        EXPECT_NEAR(sums[c] / records, expected, 3 * sigma) << names[c] << " over " << records << " s";
    }
}

TEST_F(SessionOnSim, DropSendsTheClosingSequence) {
    session.Connect(TcpTo(tap.Port()));
    session.Tick();
    session.Drop();
    EXPECT_FALSE(session.IsConnected());
    ASSERT_TRUE(tap.WaitClosed(5000));
    const std::string closing = "!DIAG 0\n!SR 0\n!WATCHDOG 0\n!DIAG 0\n!SR 0\n";
    const std::string sent = tap.Sent();
    ASSERT_GE(sent.size(), closing.size());
    EXPECT_EQ(sent.substr(sent.size() - closing.size()), closing);
}

TEST_F(SessionOnSim, ADeviceThatVanishesIsDroppedAndTheErrorGoesOn) {
    session.Connect(TcpTo(tap.Port()));
    sim.Kill();
    const Stopwatch watch;
    bool threw = false;
    while (!threw && watch.ElapsedMs() < 10000) {
        try {
            session.Tick();
        } catch (const std::exception&) {
            threw = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(threw);
    EXPECT_FALSE(session.IsConnected());
    EXPECT_FALSE(session.Tick().status) << "a session without device does nothing";
}

TEST(DeviceSession, AFailedConnectLeavesNoDevice) {
    DeviceSession session;
    EXPECT_ANY_THROW(session.Connect(TcpTo(loopback::UnusedPort())));
    EXPECT_FALSE(session.IsConnected());
}

// Every answer 200 ms late: the parameter read of the connect outlasts the
// record queue, yet the session connects and goes live.
TEST(DeviceSessionSlowLink, ConnectsAndGoesLiveWhenEveryAnswerIsLate) {
    SimProcess sim({"--fault", "late 200"});
    DeviceSession session;
    session.Connect(TcpTo(sim.TcpPort()));
    bool rates = false;
    const Stopwatch watch;
    while (!rates && watch.ElapsedMs() < 20000) {
        rates = session.Tick().rates.has_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(rates) << "no rates within 20 s of connecting";
}

namespace {

// Ticks until the first rates record or about five seconds.
std::optional<DeviceSession::Rates> FirstRates(DeviceSession& session) {
    for (int tick = 0; tick < 100; ++tick) {
        const DeviceSession::TickResult result = session.Tick();
        if (result.rates)
            return result.rates;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

}  // namespace

TEST(DeviceSessionReconnect, TheFirstRateOfANewDeviceCarriesNothingOfTheOld) {
    // Long smoothing on both: a history kept over the reconnect would weigh
    // the busy device's seconds into the quiet one's first rate.
    const std::vector<std::string> smoothing = {"--param", "SMOOTHCHA=10", "--param", "BKGCHA=0", "--param",
                                                "SMOOTHCHB=10", "--param", "BKGCHB=0"};
    std::vector<std::string> busyArgs = {"--source-rate", "20000", "--seed", "1"};
    std::vector<std::string> quietArgs = {"--source", "none", "--bkg-rate", "20", "--seed", "2"};
    busyArgs.insert(busyArgs.end(), smoothing.begin(), smoothing.end());
    quietArgs.insert(quietArgs.end(), smoothing.begin(), smoothing.end());
    SimProcess busy(busyArgs);
    SimProcess quiet(quietArgs);
    DeviceSession session;

    session.Connect(TcpTo(busy.TcpPort()));
    double busyRate = 0;
    for (int second = 0; second < 3; ++second) {
        const auto rates = FirstRates(session);
        ASSERT_TRUE(rates);
        busyRate = rates->channel[0];
    }
    session.Connect(TcpTo(quiet.TcpPort()));
    const auto rates = FirstRates(session);
    ASSERT_TRUE(rates);
    const double truth = ParseRates(quiet.Control("rates")).at("cnta");
    ASSERT_GT(busyRate, 50 * (truth + 1)) << "the two devices must differ clearly";
    EXPECT_NEAR(rates->channel[0], truth, 5 * std::sqrt(truth) + 3) << "busy device's rate was " << busyRate;
}

// The session keeps every field's limits whatever asks it to write: a value
// outside them is refused with its name, and nothing of that write goes on
// the wire (the simulator runs strict, so one that did would end it).
TEST(DeviceSessionLimits, AValueOutsideItsFieldsLimitsIsRefusedBeforeAnythingIsSent) {
    SimProcess sim({"--fw", "223"});
    WireTap tap(sim.TcpPort());
    DeviceSession session;
    session.Connect(TcpTo(tap.Port()), DeviceSession::Live::Off);
    struct Case {
        const char* what;
        std::function<void()> write;
        const char* refused;
    };
    const Case cases[] = {
        {"window below 0", [&] { session.SetEnergyWindowA(-10, 50); },
         "LLCHA: the value -10 is outside its limits (0 to 2000); nothing was sent to the device."},
        {"window above 2000", [&] { session.SetEnergyWindowA(1980, 2030); },
         "ULCHA: the value 2030 is outside its limits (0 to 2000); nothing was sent to the device."},
        {"voltage above the supply's 1200 V", [&] { session.SetHighVoltage(1200.05); },
         "DETVOLT: the value 1200.1 is outside its limits (0.0 to 1200.0); nothing was sent to the device."},
        {"channel B's smoothing below 1 on firmware 2.23",
         [&] {
             OpParameters p = session.ChannelParameters();
             p[0].lowerLevel = 100;
             p[1].smooth = 0;
             session.WriteChannelParameters(p);
         },
         "SMOOTHCHB: the value 0 is outside its limits (1 to 99); nothing was sent to the device."},
        {"dead time in the system parameters",
         [&] {
             Vemo::SystemParameters p = session.SystemParameters();
             p.highVoltage = 650.0;
             p.deadTime = 100.5;
             session.WriteSystemParameters(p);
         },
         "DEADTIME: the value 100.500 is outside its limits (0.000 to 100.000); nothing was sent to the device."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = tap.Sent().size();
        try {
            c.write();
            ADD_FAILURE() << "written";
        } catch (const wruntime_error& e) {
            EXPECT_EQ(wruntime_error::FromWhat(e), c.refused);
        }
        EXPECT_EQ(tap.Sent().substr(before), "");
    }
    EXPECT_EQ(session.ChannelParameters()[0].lowerLevel, 620) << "a refused write is not taken";
    EXPECT_DOUBLE_EQ(session.SystemParameters().highVoltage, 700.0);
    // The limits' own ends go through.
    session.SetEnergyWindowA(0, 2000);
    session.SetHighVoltage(1200.04);
    EXPECT_NE(tap.Sent().find("!LLCHA 0\n!ULCHA 2000\n!DETVOLT 12000\n"), std::string::npos) << tap.Sent();
}

// After a write the device did not take whole, the session's copies (what
// the window shows, what a parameter file gets) are what the device holds:
// a refused setting keeps its old value, one put back too, one written the
// new one.
TEST(DeviceSessionWrites, AfterAFailedWriteTheCopiesAreWhatTheDeviceHolds) {
    SimProcess sim({"--fault", "err-param PTTHRESH write", "--fault", "err-param RANGECHB write"});
    DeviceSession session;
    session.Connect(TcpTo(sim.TcpPort()), DeviceSession::Live::Off);
    Vemo::SystemParameters system = session.SystemParameters();
    system.highVoltage = 650.0;
    system.pileUpThreshold = 20;
    EXPECT_THROW(session.WriteSystemParameters(system), WriteFailed);
    EXPECT_EQ(sim.Control("param PTTHRESH"), "OK 10");
    EXPECT_EQ(session.SystemParameters().pileUpThreshold, 10) << "a refused value is not taken";
    EXPECT_EQ(sim.Control("param DETVOLT"), "OK 6500");
    EXPECT_DOUBLE_EQ(session.SystemParameters().highVoltage, 650.0) << "written and saved: taken";

    OpParameters channels = session.ChannelParameters();
    channels[0].bkg = 3.0;
    channels[0].lowerLevel = 400;
    try {
        session.WriteChannelParameters(channels);
        ADD_FAILURE() << "written";
    } catch (const WriteFailed& failed) {
        EXPECT_EQ(wruntime_error::FromWhat(failed),
                  "The device refused RANGECHB 10000: simulated failure.\n\nThe settings sent before were put back: "
                  "nothing was changed on the device.");
    }
    EXPECT_EQ(sim.Control("param BKGCHA"), "OK 0");
    EXPECT_EQ(sim.Control("param LLCHA"), "OK 620");
    EXPECT_DOUBLE_EQ(session.ChannelParameters()[0].bkg, 0.0) << "put back: not taken";
    EXPECT_EQ(session.ChannelParameters()[0].lowerLevel, 620);
}

// Shrunk by the model-based test: a change of both parts whose system part
// the device refuses never reaches the channel part, and the channel values
// are not taken either.
TEST(DeviceSessionWrites, ChannelValuesOfAChangeRefusedBeforeThemAreNotTaken) {
    SimProcess sim({"--fault", "err-param IPPORT write"});
    DeviceSession session;
    session.Connect(TcpTo(sim.TcpPort()), DeviceSession::Live::Off);
    Vemo::SystemParameters system = session.SystemParameters();
    system.ipPort = 1;
    OpParameters channels = session.ChannelParameters();
    channels[0].lowerLevel = 0;
    EXPECT_THROW(session.WriteSettings(&system, &channels), WriteFailed);
    EXPECT_EQ(sim.Control("param LLCHA"), "OK 620");
    EXPECT_EQ(session.ChannelParameters()[0].lowerLevel, 620);
    EXPECT_EQ(session.SystemParameters().ipPort, 4010);
}

// Shrunk by the model-based test: a channel write whose answers all come
// late leaves the program unsure of what the device took (the device
// carried out the first value, its put-back was never sent). The next write
// must not "put back" the program's stale copy: it reads the device first,
// so a refusal part way leaves the device as it was before that write.
TEST(DeviceSessionWrites, AfterLostAnswersTheNextWritePutsBackWhatTheDeviceHeld) {
    SimProcess sim;
    DeviceSession session;
    session.Connect(TcpTo(sim.TcpPort()), DeviceSession::Live::Off);
    OpParameters channels = session.ChannelParameters();
    channels[0].lowerLevel = 0;
    channels[0].upperLevel = 0;
    ASSERT_EQ(sim.Control("after 1 late 1500"), "OK after=1");
    EXPECT_THROW(session.WriteChannelParameters(channels), WriteFailed);
    ASSERT_EQ(sim.Control("late 0"), "OK");
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));  // the late answers are in
    const std::string held = sim.Control("param LLCHA");
    ASSERT_EQ(sim.Control("err-param ANOUTCHA write"), "OK");
    EXPECT_THROW(session.WriteChannelParameters(channels), WriteFailed);
    EXPECT_EQ(sim.Control("param LLCHA"), held) << "put back to what the device held before";
    EXPECT_EQ("OK " + std::to_string(session.ChannelParameters()[0].lowerLevel), held);
}

// Shrunk by the model-based test: "set BKGCHA=0.01 PTTHRESH=0" whose fifth
// answer comes late, then "params save". The device carried out the late
// BKGCHA (its put-back was never sent); the window's next tick reads the
// device again, so what it shows and saves is what the device holds.
TEST(DeviceSessionWrites, AfterLostAnswersTheNextTickReadsTheDeviceAgain) {
    SimProcess sim;
    DeviceSession session;
    session.Connect(TcpTo(sim.TcpPort()), DeviceSession::Live::Off);
    Vemo::SystemParameters system = session.SystemParameters();
    system.pileUpThreshold = 0;
    OpParameters channels = session.ChannelParameters();
    channels[0].bkg = 0.01;
    ASSERT_EQ(sim.Control("after 5 late 1500"), "OK after=5");  // !BKGCHA 1, after PTTHRESH, SAVE 6, LLCHA, ULCHA
    EXPECT_THROW(session.WriteSettings(&system, &channels), WriteFailed);
    ASSERT_EQ(sim.Control("late 0"), "OK");
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));  // the late answers are in
    ASSERT_EQ(sim.Control("param BKGCHA"), "OK 1") << "carried out although its answer was late";
    session.Tick();
    EXPECT_DOUBLE_EQ(session.ChannelParameters()[0].bkg, 0.01);
    TempDir dir;
    ParameterFile::Save(wxString::FromUTF8(dir / "saved.par"), session.ChannelParameters());
    EXPECT_NE(ReadFileText(dir / "saved.par").find("<bkg value=\"1\"/>"), std::string::npos)
        << ReadFileText(dir / "saved.par");
}
