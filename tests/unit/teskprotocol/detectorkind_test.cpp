// The table of detector kinds: what each head type changes in the program.
#include <gtest/gtest.h>

#include <iterator>

#include "device/vemo/detectorkind.h"
#include "device/vemo/systemfields.h"

using Vemo::StripCurves;

// The table has exactly five rows, and DetectorKindOf(n) returns the row for type n for each of
// them. Type 0 matches PMT (type 2) except for the empty name and the PMT-size flag. Types 1 and 4
// share the name "SiPM" but differ in energyWindows and upperLevelFirst. Only type 1 raises the
// upper level first, which the WriteOpParameters tests rely on.
TEST(DetectorKinds, OneRowPerTypeZeroToFour) {
    struct Case {
        int32_t type;
        const char* name;
        bool energyWindows, channelRows, rateB, energyCalibration;
        StripCurves curves;
        bool analogOutputB, pmtSize, upperLevelFirst;
    };
    const Case cases[] = {
        {0, "", true, true, true, true, StripCurves::EnabledChannels, true, false, false},
        {1, "SiPM", true, false, false, false, StripCurves::Both, true, false, true},
        {2, "PMT", true, true, true, true, StripCurves::EnabledChannels, true, true, false},
        {3, "PrepProbe", false, false, false, false, StripCurves::Both, false, false, false},
        {4, "SiPM", false, false, false, false, StripCurves::Both, true, false, false},
    };
    // ASSERT stops the test before the loop if the table gains or loses a row, so a row cannot go
    // unchecked.
    ASSERT_EQ(Vemo::DetectorKinds().size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        const Vemo::DetectorKind& kind = Vemo::DetectorKindOf(c.type);
        EXPECT_EQ(kind.type, c.type);
        EXPECT_STREQ(kind.name, c.name);
        EXPECT_EQ(kind.energyWindows, c.energyWindows);
        EXPECT_EQ(kind.channelRows, c.channelRows);
        EXPECT_EQ(kind.rateB, c.rateB);
        EXPECT_EQ(kind.energyCalibration, c.energyCalibration);
        EXPECT_EQ(kind.curves, c.curves);
        EXPECT_EQ(kind.analogOutputB, c.analogOutputB);
        EXPECT_EQ(kind.pmtSize, c.pmtSize);
        EXPECT_EQ(kind.upperLevelFirst, c.upperLevelFirst);
    }
}

// A type the program does not know is handled as type 0, which is also what
// the device model makes of such a DETTYPE answer.
TEST(DetectorKinds, UnknownTypesFallBackToTypeZero) {
    struct Case {
        int32_t type;
        int32_t kind;
    };
    // Negative values and values above 4 all map to 0, while 0 to 4 map to themselves.
    // DetectorTypeFromDevice applies the same mapping to a DETTYPE answer.
    const Case cases[] = {{-1, 0}, {5, 0}, {7, 0}, {255, 0}, {0, 0}, {3, 3}, {4, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(Vemo::DetectorKindOf(c.type).type, c.kind) << c.type;
        EXPECT_EQ(Vemo::DetectorTypeFromDevice(c.type), c.kind) << c.type;
    }
}
