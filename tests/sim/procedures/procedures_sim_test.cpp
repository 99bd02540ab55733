// Background measurement and energy calibration through the device session
// against the simulated Vemo, no window: what they find, what they leave on
// the device, and what they send while they count.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "connect/commsettings.h"
#include "device/vemo/box.h"
#include "logcapture.h"
#include "procedures/applyresult.h"
#include "procedures/backgroundmeasurement.h"
#include "procedures/energycalibration.h"
#include "procedures/liveprocedure.h"
#include "procedures/sessioncalibrationdevice.h"
#include "session/devicesession.h"
#include "simprocess.h"
#include "simtruth.h"
#include "util/wruntimeerror.h"
#include "wiretap.h"

namespace {

long Param(SimProcess& sim, const std::string& name) {
    const std::string answer = sim.Control("param " + name);
    EXPECT_EQ(answer.substr(0, 3), "OK ") << answer;
    return std::stol(answer.substr(3));
}

// Ticks the session as fast as records come (the simulator runs faster than
// real time) until done() or a minute of wall time.
template <class Done>
void TickUntil(DeviceSession& session, Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done() && std::chrono::steady_clock::now() < end)
        if (!session.Tick().status)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// The commands sent in a stretch of the conversation, other than the
// watchdog's refresh.
std::string WithoutWatchdog(const std::string& sent) {
    std::istringstream in(sent);
    std::string line, rest;
    while (std::getline(in, line))
        if (line != "!WATCHDOG 1")
            rest += line + "\n";
    return rest;
}

class BackgroundRecorder : public BackgroundObserver {
public:
    std::vector<BackgroundResult> shown;
    bool AbortRequested() const override { return false; }
    void ShowProgress(const BackgroundResult& result, int) override { shown.push_back(result); }
    void Complete(const BackgroundResult&) override {}
    void End() override {}
};

// A wide window on channel A (the levels' whole range) so that the
// background alone gives it 10000 counts in about 105 s (of simulated time,
// ten times faster); no dead time, so the counted rates are the simulator's
// true rates.
const std::vector<std::string> kBackgroundArgs = {
    "--seed", "4242", "--speed", "10", "--bkg-rate", "95", "--param", "LLCHA=0", "--param", "ULCHA=2000",
    "--param", "LLCHB=300", "--param", "ULCHB=2000", "--param", "DEADTIME=0"};

TEST(BackgroundOnSim, EndsPastTenThousandCountsWithTheTrueRatesAndStoresThem) {
    SimProcess sim(kBackgroundArgs);
    ASSERT_EQ(sim.Control("source out").substr(0, 2), "OK");
    WireTap tap(sim.TcpPort());
    DeviceSession session;
    session.Connect(TcpTo(tap.Port()));
    const std::map<std::string, double> truth = ParseRates(sim.Control("rates"));

    BackgroundRecorder recorder;
    BackgroundMeasHandler handler(recorder);
    size_t sentBefore = 0;
    {
        const LiveFeed feed(session, handler);
        sentBefore = tap.Sent().size();
        TickUntil(session, [&] { return handler.GetState() != BackgroundMeasHandler::State::Counting; });
    }
    ASSERT_EQ(handler.GetState(), BackgroundMeasHandler::State::Complete);
    EXPECT_EQ(WithoutWatchdog(tap.Sent().substr(sentBefore)), "") << "nothing but the watchdog while counting";

    const BackgroundResult& result = handler.Result();
    EXPECT_GT(result.counts[0], 10000u);
    ASSERT_GE(recorder.shown.size(), 2u);
    EXPECT_LE(recorder.shown[recorder.shown.size() - 2].counts[0], 10000u) << "not a second later than needed";
    for (int channel = 0; channel < 2; ++channel) {
        const double expected = truth.at(channel == 0 ? "cnta" : "cntb");
        const double sigma = std::sqrt(static_cast<double>(result.counts[channel])) / result.seconds;
        EXPECT_NEAR(result.rate[channel], expected, 3 * sigma) << "channel " << channel;
    }

    StoreBackground(session, result);
    EXPECT_EQ(Param(sim, "BKGCHA"), std::lround(result.rate[0] * 100));
    EXPECT_EQ(Param(sim, "BKGCHB"), std::lround(result.rate[1] * 100));
    const std::string sent = tap.Sent();
    const std::string tail = sent.substr(sent.size() - std::string("!SAVE 2\n!SAVE 4\n").size());
    EXPECT_EQ(tail, "!SAVE 2\n!SAVE 4\n");
}

TEST(BackgroundOnSim, ARateAboveTheDevicesLargestBackgroundIsRefusedBeforeAnythingIsSent) {
    SimProcess sim({"--param", "BKGCHA=150"});
    WireTap tap(sim.TcpPort());
    DeviceSession session;
    session.Connect(TcpTo(tap.Port()));
    BackgroundResult result;
    result.rate[0] = 100.01;
    result.rate[1] = 3.0;
    const size_t before = tap.Sent().size();
    EXPECT_THROW(StoreBackground(session, result), wruntime_error);
    EXPECT_EQ(WithoutWatchdog(tap.Sent().substr(before)), "");
    EXPECT_EQ(Param(sim, "BKGCHA"), 150);
    result.rate[0] = 100.0;
    StoreBackground(session, result);
    EXPECT_EQ(Param(sim, "BKGCHA"), 10000);
}

// The background is stored into the channel settings as the device has them
// now, not as the session last read them; heads whose outputs are fixed get
// both outputs on (ANOUTCHA 1, ANOUTCHB 2) whatever the device said.
TEST(BackgroundOnSim, TheStoreReadsTheDeviceAndWritesTheHeadsFixedOutputs) {
    // Order of the reads and writes: the channel rows, A then B, the
    // outputs last, then the saves.
    const std::string reads = "?ANOUTCHA\n?LLCHA\n?ULCHA\n?BKGCHA\n?SMOOTHCHA\n?RANGECHA\n"
                              "?ANOUTCHB\n?LLCHB\n?ULCHB\n?BKGCHB\n?SMOOTHCHB\n?RANGECHB\n";
    const std::string writes = "!LLCHA 620\n!ULCHA 710\n!BKGCHA 83\n!SMOOTHCHA 1\n!RANGECHA 1000\n"
                               "!LLCHB 77\n!ULCHB 2000\n!BKGCHB 124\n!SMOOTHCHB 1\n!RANGECHB 10000\n"
                               "!ANOUTCHA 1\n!ANOUTCHB 2\n!SAVE 2\n!SAVE 4\n";
    struct Case {
        const char* type;
        std::string wire;
    };
    const Case cases[] = {
        {"1", reads + "?ULCHA\n" + writes},  // the first SiPM head: may the lower level go first?
        {"3", reads + writes},
        {"4", reads + writes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("detector type ") + c.type);
        SimProcess sim({"--dettype", c.type, "--param", "ANOUTCHA=0", "--param", "ANOUTCHB=0"});
        WireTap tap(sim.TcpPort());
        DeviceSession session;
        session.Connect(TcpTo(tap.Port()), DeviceSession::Live::Off);
        // Changed behind the session's back, as another program would.
        session.Device()->SetParameter("LLCHB", 77);
        BackgroundResult result;
        result.rate[0] = 0.834;
        result.rate[1] = 1.236;
        const size_t before = tap.Sent().size();
        StoreBackground(session, result);
        EXPECT_EQ(WithoutWatchdog(tap.Sent().substr(before)), c.wire);
        EXPECT_EQ(Param(sim, "ANOUTCHB"), 2);
    }
}

class CalibrationRecorder : public EnergyCalObserver {
public:
    bool abort = false;
    std::vector<ScanPoint> points;
    std::vector<CalibrationResult> results;
    std::vector<CalibrationEnd> ends;
    std::vector<RestoreReport> restores;
    wxString detail;
    bool AbortRequested() const override { return abort; }
    void SetProgress(int) override {}
    void AddPoint(const ScanPoint& point) override { points.push_back(point); }
    void Complete(const CalibrationResult& result) override { results.push_back(result); }
    void Restored(const RestoreReport& restore) override { restores.push_back(restore); }
    void End(CalibrationEnd why, const wxString& text) override {
        ends.push_back(why);
        detail = text;
    }
};

// The Cs137 source in place, calibrated at 700 V, the device at 680 V.
const std::vector<std::string> kCalibrationArgs = {"--seed", "777", "--speed", "20", "--hv-cal", "700",
                                                   "--param", "DETVOLT=6800"};

class CalibrationOnSim : public ::testing::Test {
protected:
    SimProcess sim{kCalibrationArgs};
    WireTap tap{sim.TcpPort()};
    DeviceSession session;
    CalibrationRecorder recorder;

    void SetUp() override { session.Connect(TcpTo(tap.Port())); }

    bool Running(const EnergyCalHandler& handler) const {
        return handler.GetState() == EnergyCalHandler::State::Settling ||
               handler.GetState() == EnergyCalHandler::State::Counting;
    }
};

TEST_F(CalibrationOnSim, FindsThePeakNear700VoltsAndAppliesItWhenAccepted) {
    LogCapture log;
    SessionCalibrationDevice device(session);
    const EnergyCalSettings settings = EnergyCalSettings::Around(680.0, 662, 2);
    {
        EnergyCalHandler handler(settings, device, recorder);
        EXPECT_EQ(Param(sim, "LLCHA"), 632);
        EXPECT_EQ(Param(sim, "ULCHA"), 692);
        EXPECT_EQ(Param(sim, "DETVOLT"), 6120);
        const LiveFeed feed(session, handler);
        TickUntil(session, [&] { return !Running(handler); });
        ASSERT_EQ(handler.GetState(), EnergyCalHandler::State::Complete) << log.All();
    }
    ASSERT_EQ(recorder.results.size(), 1u);
    const CalibrationResult& result = recorder.results[0];
    EXPECT_NEAR(result.optimum, 700.0, 3.0);
    EXPECT_EQ(recorder.points.size(), 103u) << "612 V to 816 V in 2 V steps";
    EXPECT_EQ(Param(sim, "LLCHA"), 620) << "window restored";
    EXPECT_EQ(Param(sim, "ULCHA"), 710);
    EXPECT_EQ(Param(sim, "DETVOLT"), 6800) << "voltage restored until the result is accepted";

    const size_t before = tap.Sent().size();
    ApplyCalibration(session, result);
    const long tenths = std::lround(result.optimum * 10);
    EXPECT_EQ(tap.Sent().substr(before), "!DETVOLT " + std::to_string(tenths) + "\n!SAVE 2\n!SAVE 4\n");
    EXPECT_EQ(Param(sim, "DETVOLT"), tenths);
    EXPECT_TRUE(log.Contains("New HV applied to detector"));
}

TEST_F(CalibrationOnSim, AbortAfterTenSecondsRestoresWindowAndVoltage) {
    SessionCalibrationDevice device(session);
    {
        EnergyCalHandler handler(EnergyCalSettings::Around(680.0, 662, 2), device, recorder);
        const LiveFeed feed(session, handler);
        // Ten seconds of records (0.1 s each), then Abort as the dialog's button sets it.
        int records = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (Running(handler) && std::chrono::steady_clock::now() < end) {
            if (!session.Tick().status)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            else if (++records == 100)
                recorder.abort = true;
        }
        EXPECT_EQ(records, 101) << "ended by the record after the abort";
        EXPECT_EQ(handler.GetState(), EnergyCalHandler::State::Ended);
    }
    EXPECT_EQ(recorder.ends, std::vector<CalibrationEnd>{CalibrationEnd::Aborted});
    EXPECT_EQ(Param(sim, "LLCHA"), 620);
    EXPECT_EQ(Param(sim, "ULCHA"), 710);
    EXPECT_EQ(Param(sim, "DETVOLT"), 6800);
}

// Below 30 keV the window starts at 0, the lowest level the device takes
// (the simulator runs strict: a negative level would end it), and the scan runs.
TEST_F(CalibrationOnSim, ALowEnergyScansWithTheWindowFromZero) {
    SessionCalibrationDevice device(session);
    {
        EnergyCalHandler handler(EnergyCalSettings::Around(680.0, 20, 1), device, recorder);
        EXPECT_EQ(Param(sim, "LLCHA"), 0);
        EXPECT_EQ(Param(sim, "ULCHA"), 50);
        const LiveFeed feed(session, handler);
        TickUntil(session, [&] { return recorder.points.size() >= 3 || !Running(handler); });
        EXPECT_TRUE(Running(handler));
        EXPECT_EQ(recorder.points.size(), 3u);
        recorder.abort = true;
        TickUntil(session, [&] { return !Running(handler); });
    }
    EXPECT_EQ(recorder.ends, std::vector<CalibrationEnd>{CalibrationEnd::Aborted});
    EXPECT_EQ(Param(sim, "LLCHA"), 620);
    EXPECT_NE(tap.Sent().find("!LLCHA 0\n!ULCHA 50\n"), std::string::npos);
}

// The device refuses a voltage step (here every DETVOLT) while its link
// answers: the window goes back at once, the voltage could not, and the
// session keeps its device.
TEST_F(CalibrationOnSim, ARefusedStepRestoresWhatTheDeviceStillTakes) {
    SessionCalibrationDevice device(session);
    {
        EnergyCalHandler handler(EnergyCalSettings::Around(680.0, 662, 1), device, recorder);
        const LiveFeed feed(session, handler);
        TickUntil(session, [&] { return recorder.points.size() >= 1; });
        ASSERT_EQ(sim.Control("err-param DETVOLT on").substr(0, 2), "OK");
        TickUntil(session, [&] { return !Running(handler); });
        EXPECT_EQ(handler.GetState(), EnergyCalHandler::State::Ended);
    }
    EXPECT_TRUE(session.IsConnected());
    EXPECT_EQ(recorder.ends, std::vector<CalibrationEnd>{CalibrationEnd::DeviceError});
    ASSERT_FALSE(recorder.restores.empty());
    EXPECT_TRUE(recorder.restores[0].window);
    EXPECT_FALSE(recorder.restores[0].voltage);
    EXPECT_EQ(Param(sim, "LLCHA"), 620);
    EXPECT_EQ(Param(sim, "ULCHA"), 710);
    EXPECT_EQ(CalibrationEndText(recorder.ends[0], recorder.detail, recorder.restores[0]),
              "The device refused a step of the energy calibration; the calibration has ended.\n\nError with "
              "command 'DETVOLT 6160'\n\nThe energy window from before the calibration was restored, but the "
              "detector voltage could not be restored. Check it in the system parameters.\n\nError with command "
              "'DETVOLT 6800'");
}

}  // namespace
