// Reading and writing the two channels' operational parameters.
#include <gtest/gtest.h>

#include <string>

#include "boxsession.h"
#include "devicescript.h"

using script::Read;
using script::Write;

namespace {

// Per channel: enable, lower level, upper level, background, smoothing, range. The backgrounds
// scale by 100 with half added: 0.125 goes out as 13 and 0.005 as 1.
OpParameters Sample(bool enableA, bool enableB) {
    OpParameters p;
    p[0] = {enableA, 400, 900, 0.125, 3, 1000};
    p[1] = {enableB, 50, 2000, 0.005, 0, 250000};
    return p;
}

// The writes after channel A's levels, for Sample().
std::string RestOfWrite(int anoutA, int anoutB) {
    return Write("BKGCHA", "13") + Write("SMOOTHCHA", "3") + Write("RANGECHA", "1000") + Write("LLCHB", "50") +
           Write("ULCHB", "2000") + Write("BKGCHB", "1") + Write("SMOOTHCHB", "0") + Write("RANGECHB", "250000") +
           Write("ANOUTCHA", std::to_string(anoutA)) + Write("ANOUTCHB", std::to_string(anoutB)) +
           Write("SAVE", "2") + Write("SAVE", "4");
}

// Each channel's reads start with its ANOUT value. ANOUTCHB is a parameter so a test can choose
// what the device reports for the second output.
std::string ReadAll(const std::string& anoutB) {
    return Read("ANOUTCHA", "1") + Read("LLCHA", "400") + Read("ULCHA", "900") + Read("BKGCHA", "13") +
           Read("SMOOTHCHA", "3") + Read("RANGECHA", "1000") + Read("ANOUTCHB", anoutB) + Read("LLCHB", "50") +
           Read("ULCHB", "2000") + Read("BKGCHB", "1") + Read("SMOOTHCHB", "0") + Read("RANGECHB", "250000");
}

// A box whose set says the head is of the given type.
void ReadTypedSet(BoxSession& session, int detectorType) {
    DeviceValues values = DefaultDeviceValues();
    values["DETTYPE"] = std::to_string(detectorType);
    session.ReadSystemParameters(ExpectedSystemReads(session.version, detectorType), values);
}

}  // namespace

// The codes follow AnalogOutputCodes, so both enabled give 1 and 2. All four combinations run one
// after another on the same session.
TEST(WriteOpParameters, AnalogOutputsForTheFourEnableCombinations) {
    struct Case {
        bool a, b;
        int anoutA, anoutB;
    };
    const Case cases[] = {{true, true, 1, 2}, {false, true, 0, 1}, {true, false, 1, 0}, {false, false, 0, 0}};
    BoxSession session(242);  // no set read: detector type 0
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + std::to_string(c.b));
        const OpParameters p = Sample(c.a, c.b);
        EXPECT_EQ(session.Run(Write("LLCHA", "400") + Write("ULCHA", "900") + RestOfWrite(c.anoutA, c.anoutB),
                              [&](Vemo::Box& box) { box.WriteOpParameters(p); }),
                  "");
    }
}

// For a type 1 head the box first reads the device's current ULCHA. It sends the upper level first
// only when the new lower level is above that value: 400 > 300 does, while 400 against 400 and 200
// against 300 send the lower level first. Otherwise the lower level would pass the upper level
// between the two writes.
TEST(WriteOpParameters, SiPMHeadRaisesTheUpperLevelFirstWhenNeeded) {
    struct Case {
        const char* deviceUpper;
        int lower;
        std::string levels;
    };
    const Case cases[] = {
        {"300", 400, Write("ULCHA", "900") + Write("LLCHA", "400")},  // window moves up past 300
        {"400", 400, Write("LLCHA", "400") + Write("ULCHA", "900")},  // not above: lower level first
        {"300", 200, Write("LLCHA", "200") + Write("ULCHA", "900")},
    };
    BoxSession session(242);
    ReadTypedSet(session, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        OpParameters p = Sample(true, true);
        p[0].lowerLevel = c.lower;
        EXPECT_EQ(session.Run(Read("ULCHA", c.deviceUpper) + c.levels + RestOfWrite(1, 2),
                              [&](Vemo::Box& box) { box.WriteOpParameters(p); }),
                  "");
    }
}

// Type 2 does not raise the upper level first, so no "?ULCHA" read appears and the lower level
// always goes first.
TEST(WriteOpParameters, OtherHeadsAlwaysSendTheLowerLevelFirst) {
    BoxSession session(242);
    ReadTypedSet(session, 2);
    const OpParameters p = Sample(true, true);
    EXPECT_EQ(session.Run(Write("LLCHA", "400") + Write("ULCHA", "900") + RestOfWrite(1, 2),
                          [&](Vemo::Box& box) { box.WriteOpParameters(p); }),
              "");
}

// 1e300 times 100 does not fit the device, and the scaling error is raised before any write, even
// channel A's, so the transcript is empty.
TEST(WriteOpParameters, BackgroundOutOfRangeSendsNothing) {
    BoxSession session(242);
    OpParameters p = Sample(true, true);
    p[1].bkg = 1e300;
    EXPECT_EQ(session.Run("", [&](Vemo::Box& box) { box.WriteOpParameters(p); }), "scaled value out of range");
}

TEST(ReadOpParameters, ReadsBothChannelsAndScalesTheBackground) {
    BoxSession session(242);
    OpParameters p;
    EXPECT_EQ(session.Run(ReadAll("2"), [&](Vemo::Box& box) { p = box.ReadOpParameters(); }), "");
    OpParameters expected = Sample(true, true);
    expected[0].bkg = 0.13;  // hundredths on the wire
    expected[1].bkg = 0.01;
    EXPECT_EQ(p, expected);
}

// A PrepProbe head has no second analog output, so channel B reads as disabled even though the
// device answers ANOUTCHB 2. The same twelve reads still go out.
TEST(ReadOpParameters, PrepProbeHasNoSecondAnalogOutput) {
    BoxSession session(242);
    ReadTypedSet(session, 3);
    OpParameters p;
    EXPECT_EQ(session.Run(ReadAll("2"), [&](Vemo::Box& box) { p = box.ReadOpParameters(); }), "");
    EXPECT_TRUE(p[0].enable);
    EXPECT_FALSE(p[1].enable);
}
