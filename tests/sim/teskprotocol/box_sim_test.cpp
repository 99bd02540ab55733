// The device model against the simulated Vemo over TCP.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "connect/socketconn.h"
#include "simprocess.h"
#include "device/vemo/box.h"
#include "util/stopwatch.h"

namespace {

class SimBox {
public:
    explicit SimBox(std::vector<std::string> args = {}) : sim(std::move(args)) {
        box = std::make_unique<Vemo::Box>(std::make_unique<Connection::SocketConn>("127.0.0.1", sim.TcpPort()));
    }

    SimProcess sim;
    std::unique_ptr<Vemo::Box> box;
};

// Totals what the device hands to OnUpdate and records OnDeviceClosed. The dynamic_cast to a
// reference throws std::bad_cast for any record that is not a Vemo::ActualData, so a wrong record
// type fails the test instead of being counted.
class CountingListener : public TeskDevice::Listener {
public:
    explicit CountingListener(TeskDevice* device) : Listener(device) {}
    void OnDeviceClosed() override { closed = true; }
    void OnUpdate(const TeskDevice::ActualData& record, TeskDevice&) override {
        const auto& data = dynamic_cast<const Vemo::ActualData&>(record);
        ++records;
        countA += data.countA;
        realTime += data.realTime;
    }

    int records = 0;
    uint64_t countA = 0;
    double realTime = 0.0;
    bool closed = false;
};

// Turns a thrown std::exception into its what() text, and a normal return into an empty string, so
// tests can compare error messages with EXPECT_EQ. Exceptions not derived from std::exception pass
// through. A what() that is empty cannot be told apart from success.
std::string ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return std::string();
}

}  // namespace

// Checks the values of a simulator started without arguments, read through the box's own parsing
// of firmware version, system and operational parameters.
TEST(VemoBoxOnSim, ReadsEverything) {
    SimBox s;
    Vemo::Box& box = *s.box;
    EXPECT_EQ(box.ReadFirmwareVersion(), 242);
    EXPECT_EQ(box.GetFpgaRevision(), 3);
    box.ReadSystemParameters();
    const Vemo::SystemParameters& p = *box.GetSystemParameters();
    EXPECT_EQ(p.description.utf8_string(), "Vemo Rev 2.42, SN 12345, FPGA Rev 3");
    EXPECT_EQ(p.detectorDescription.utf8_string(), "MCA (1\"-PMT+NaI), Rev 1.05, HW Rev 3, SN 4711");
    EXPECT_EQ(box.GetDetectorDescription(), p.detectorDescription);
    EXPECT_EQ(box.GetDescription(), p.description);
    EXPECT_DOUBLE_EQ(p.highVoltage, 700.0);
    EXPECT_DOUBLE_EQ(p.deadTime, 0.5);
    EXPECT_EQ(p.ipAddress, "192.168.1.20");
    EXPECT_EQ(p.netmask, "255.255.255.0");
    EXPECT_EQ(p.ipPort, 4010);
    EXPECT_TRUE(p.dhcp);
    EXPECT_EQ(p.networkInterface, 12345);
    EXPECT_EQ(p.detectorType, 2);
    EXPECT_EQ(p.pileUpThreshold, 10);
    EXPECT_DOUBLE_EQ(p.energyScale, 0.5);
    EXPECT_DOUBLE_EQ(p.polynomialCorrection[1], 1.0);

    // The same numbers come back from GetParameter as LLCHA, ULCHB and RANGECHA in the threaded
    // test, so index 0 holds channel A and index 1 channel B.
    const OpParameters op = box.ReadOpParameters();
    EXPECT_EQ(op[0].lowerLevel, 620);
    EXPECT_EQ(op[0].upperLevel, 710);
    EXPECT_EQ(op[1].lowerLevel, 50);
    EXPECT_EQ(op[1].upperLevel, 2000);
    EXPECT_EQ(op[0].range, 1000);
    EXPECT_EQ(op[1].range, 10000);
    EXPECT_TRUE(op[0].enable);
    EXPECT_TRUE(op[1].enable);
}

TEST(VemoBoxOnSim, WritesOperationalAndSystemParametersAndReadsThemBack) {
    SimBox s;
    Vemo::Box& box = *s.box;
    box.ReadFirmwareVersion();
    box.ReadSystemParameters();

    OpParameters op;
    op[0] = {true, 500, 800, 1.25, 3, 2000};
    op[1] = {false, 100, 1500, 0.5, 2, 20000};
    box.WriteOpParameters(op);
    EXPECT_EQ(box.ReadOpParameters(), op);
    // Asks the simulator directly, so the check does not rest only on the box's own read-back
    // path.
    EXPECT_EQ(s.sim.Control("param ANOUTCHB"), "OK 0");

    Vemo::SystemParameters next = *box.GetSystemParameters();
    next.highVoltage = 812.5;
    next.deadTime = 0.25;
    next.integralLowerLevel = 40;
    next.pileUpThreshold = 12;
    next.energyScale = 0.52;
    next.ipAddress = "10.1.2.3";
    next.ipPort = 4011;
    next.dhcp = false;
    box.WriteSystemParameters(next);
    // The device holds the high voltage in tenths: 812.5 is sent as 8125.
    EXPECT_EQ(s.sim.Control("param DETVOLT"), "OK 8125");

    box.ReadSystemParameters();
    const Vemo::SystemParameters& back = *box.GetSystemParameters();
    EXPECT_DOUBLE_EQ(back.highVoltage, 812.5);
    EXPECT_DOUBLE_EQ(back.deadTime, 0.25);
    EXPECT_EQ(back.integralLowerLevel, 40);
    EXPECT_EQ(back.pileUpThreshold, 12);
    EXPECT_DOUBLE_EQ(back.energyScale, 0.52);
    EXPECT_EQ(back.ipAddress, "10.1.2.3");
    EXPECT_EQ(back.ipPort, 4011);
    EXPECT_FALSE(back.dhcp);

    box.SetHighVoltage(850.06);
    // 850.06 × 10 is 8500.6, which arrives as 8501: the value is rounded, not cut to 8500.
    EXPECT_EQ(s.sim.Control("param DETVOLT"), "OK 8501");
}

// At one record per 100 ms, 3 s gives about 30 records. The 50 ms polling takes at most one per
// tick, and the bounds 20 to 40 leave slack for timing. Each successful poll must reach the
// listener exactly once. Each record's realTime should be close to 0.1 s.
TEST(VemoBoxOnSim, LiveDataArrivesTenTimesASecond) {
    SimBox s;
    Vemo::Box& box = *s.box;
    box.ReadFirmwareVersion();
    box.SetDiag(1);
    box.SetSR(10);
    CountingListener listener(&box);
    const Stopwatch watch;
    int polled = 0;
    // As the main window does: one record per 50 ms tick at most.
    while (watch.ElapsedMs() < 3000) {
        Vemo::ActualData record;
        if (box.PollActualData(record))
            ++polled;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_GE(polled, 20);
    EXPECT_LE(polled, 40);
    EXPECT_EQ(listener.records, polled);
    EXPECT_GT(listener.countA, 0u);
    EXPECT_NEAR(listener.realTime / polled, 0.1, 0.02);
    // Destroying the box while the listener lives must call OnDeviceClosed and detach the
    // listener, so it holds no pointer to the freed box.
    s.box.reset();
    EXPECT_TRUE(listener.closed);
    EXPECT_EQ(listener.GetDevice(), nullptr);
}

TEST(VemoBoxOnSim, OlderFirmwareIsAskedOnlyWhatItHas) {
    struct Case {
        int version;
        int detectorType;
        int32_t expectType;
    };
    // Each case gives a firmware version, the detector type the simulator is started with, and the
    // type the box must report.
    const Case cases[] = {{186, 2, 2}, {198, 2, 2}, {211, 1, 1}, {230, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        SimBox s({"--fw", std::to_string(c.version), "--dettype", std::to_string(c.detectorType)});
        EXPECT_EQ(s.box->ReadFirmwareVersion(), c.version);
        // The simulator answers "=ERR=" for parameters the firmware lacks.
        ASSERT_EQ(ErrorOf([&] { s.box->ReadSystemParameters(); }), "");
        EXPECT_EQ(s.box->GetDetectorType(), c.expectType);
        Vemo::SystemParameters next = *s.box->GetSystemParameters();
        // Changes fields so the write carries values that differ from what was read.
        next.detectorGain += 5;
        next.trigger += 5;
        next.integralLowerLevel += 5;
        EXPECT_EQ(ErrorOf([&] { s.box->WriteSystemParameters(next); }), "");
    }
}

// Three threads each read one parameter 40 times while this thread polls live data every 20 ms for
// 1.5 s. Any wrong value or exception counts as a failure, so answers must not be mixed up between
// callers or with live records. polled > 5 shows the stream kept flowing alongside.
TEST(VemoBoxOnSim, CallersOnSeveralThreadsWhileLiveDataFlows) {
    SimBox s;
    Vemo::Box& box = *s.box;
    box.SetSR(10);
    std::atomic<int> failures{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t) {
        // The lambda captures box and failures by reference. This is safe only because every
        // thread is joined below, before either goes out of scope.
        callers.emplace_back([&box, &failures, t] {
            const char* names[] = {"LLCHA", "ULCHB", "RANGECHA"};
            const int32_t expected[] = {620, 2000, 1000};
            for (int i = 0; i < 40; ++i) {
                try {
                    if (box.GetParameter(names[t]) != expected[t])
                        ++failures;
                } catch (const std::exception&) {
                    ++failures;
                }
            }
        });
    }
    const Stopwatch watch;
    int polled = 0;
    while (watch.ElapsedMs() < 1500) {
        Vemo::ActualData record;
        polled += box.PollActualData(record) ? 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (std::thread& t : callers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(polled, 5);
}

TEST(VemoBoxOnSim, DeviceFaults) {
    SimBox s;
    Vemo::Box& box = *s.box;
    ASSERT_EQ(s.sim.Control("err-param LLCHA"), "OK");
    // A device error on one command becomes an exception naming the command. The read after
    // "err-param off" must succeed, so one error does not end the connection.
    EXPECT_EQ(ErrorOf([&] { box.GetParameter("LLCHA"); }), "Error with command 'LLCHA'");
    ASSERT_EQ(s.sim.Control("err-param off"), "OK");
    EXPECT_EQ(box.GetParameter("LLCHA"), 620);

    // Nobody takes the records: the 64th ends the protocol thread.
    box.SetSR(10);
    // rfind with position 0 checks that the reply starts with "OK". Flooding 100 records goes past
    // the 64 that end the thread.
    ASSERT_EQ(s.sim.Control("flood 100").rfind("OK", 0), 0u);
    const Stopwatch watch;
    std::string error;
    // Polls for up to 5 s until a call fails.
    while (error.empty() && watch.ElapsedMs() < 5000) {
        error = ErrorOf([&] { box.GetParameter("LLCHA"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A request in flight when the thread ended gets an empty answer; the
    // ones after it get the reason.
    EXPECT_NE(error, "");
    // From then on, every call, polling included, reports the overflow.
    EXPECT_EQ(ErrorOf([&] { box.GetParameter("LLCHA"); }), "Error with device Vemo: FIFO overflow");
    Vemo::ActualData record;
    EXPECT_EQ(ErrorOf([&] { box.PollActualData(record); }), "Error with device Vemo: FIFO overflow");
}

TEST(VemoBoxOnSim, MutedOrDroppedDeviceEndsCleanly) {
    // For both faults a request must fail, and destroying the box must finish within 15 s instead
    // of hanging on a silent or closed connection.
    for (const char* fault : {"mute", "drop"}) {
        SCOPED_TRACE(fault);
        SimBox s;
        ASSERT_EQ(s.sim.Control(fault).rfind("OK", 0), 0u);
        EXPECT_NE(ErrorOf([&] { s.box->GetParameter("LLCHA"); }), "");
        const Stopwatch watch;
        s.box.reset();
        EXPECT_LT(watch.ElapsedMs(), 15000);
    }
}
