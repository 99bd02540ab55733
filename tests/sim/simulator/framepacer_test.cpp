// The simulator's full-speed bus model, in model time: what a bootloader
// record exchange costs on it, whatever the load of the machine running it.
#include <gtest/gtest.h>

#include <chrono>

#include "../../../sim/framepacer.h"

namespace {

using Clock = FramePacer::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

constexpr size_t kReportOnWire = 64;  // a HID report without its id 0

// A client that submits each transfer `latency` after the last one ended,
// and a device that answers `answer` after the command's last report.
double MsPerRecord(microseconds latency, microseconds answer, int records) {
    FramePacer out(true, 1), in(true, 1);
    const Clock::time_point start = FramePacer::FrameStart(Clock::now()) + microseconds(300);
    Clock::time_point t = start;
    for (int i = 0; i < records; ++i) {
        t = out.Complete(kReportOnWire, t) + latency;  // "!PRG " and the first 59 digits
        t = out.Complete(kReportOnWire, t) + answer;   // the rest of the record
        t = in.Complete(kReportOnWire, t) + latency;   // "=PRG=OK"
    }
    return std::chrono::duration<double, std::milli>(t - start).count() / records;
}

TEST(FramePacer, ARecordTakesThreeFramesAsOnAFullSpeedBus) {
    struct Case {
        microseconds latency, answer;
    };
    const Case cases[] = {
        {microseconds(0), microseconds(0)},
        {microseconds(20), microseconds(50)},
        {microseconds(300), microseconds(100)},
        {microseconds(800), microseconds(100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.latency.count() << " us latency, " << c.answer.count() << " us answer");
        const double ms = MsPerRecord(c.latency, c.answer, 1000);
        // Two OUT packets and one IN packet, one per frame: 3 ms, within 10 %.
        EXPECT_GE(ms, 2.7);
        EXPECT_LE(ms, 3.3);
    }
}

TEST(FramePacer, FramesAndPackets) {
    const Clock::time_point frame = FramePacer::FrameStart(Clock::now()) + milliseconds(5);
    struct Case {
        const char* what;
        int perFrame;
        size_t bytes;
        microseconds submittedAfterFrameStart;
        microseconds doneAfterFrameStart;
    };
    const Case cases[] = {
        {"submitted at a frame's start goes in that frame", 1, 64, microseconds(0), microseconds(60)},
        {"submitted inside a frame goes in the next", 1, 64, microseconds(1), microseconds(1060)},
        {"65 bytes are two packets", 1, 65, microseconds(0), microseconds(1060)},
        {"a zero-length packet still takes a frame", 1, 0, microseconds(0), microseconds(60)},
        {"two bulk packets share a frame", 2, 128, microseconds(0), microseconds(120)},
        {"three bulk packets need two frames", 2, 130, microseconds(0), microseconds(1060)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FramePacer pacer(true, c.perFrame);
        EXPECT_EQ(pacer.Complete(c.bytes, frame + c.submittedAfterFrameStart), frame + c.doneAfterFrameStart);
    }
    // One direction queues: a second transfer in the same frame waits for the next.
    FramePacer pacer(true, 1);
    EXPECT_EQ(pacer.Complete(64, frame), frame + microseconds(60));
    EXPECT_EQ(pacer.Complete(64, frame), frame + microseconds(1060));
    // Unpaced: at once.
    FramePacer off(false, 1);
    EXPECT_EQ(off.Complete(6400, frame + microseconds(7)), frame + microseconds(7));
}

}  // namespace
