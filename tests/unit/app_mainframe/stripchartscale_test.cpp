#include <gtest/gtest.h>

#include "mainframe/stripchartscale.h"

namespace {

using namespace StripChartScale;

TEST(StripChartScale, YForLevelsWithRange10000) {
    struct Case {
        double rate;
        int height, y;
    };
    const Case cases[] = {
        {0.0, 200, 199},      // bottom row
        {10000.0, 200, 119},  // level 1: 199 - 80
        {25000.0, 200, -1},   // full scale: just above the top edge
        {12345.0, 200, 100},  // 199 - 98.76 = 100.24, truncated
        {5000.0, 101, 79},    // 100 - 20.2 = 79.8, truncated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " cps, h " << c.height);
        const double level = Level(c.rate, true, 10000);
        EXPECT_EQ(Y(level, c.height), c.y);
    }
}

TEST(StripChartScale, NoCurveWithoutOutputOrRange) {
    EXPECT_DOUBLE_EQ(Level(500.0, true, 1000), 0.5);
    EXPECT_LT(Level(500.0, false, 1000), 0.0);
    EXPECT_LT(Level(500.0, true, 0), 0.0);
    EXPECT_LT(Level(500.0, true, -10), 0.0);
}

TEST(StripChartScale, HugeLevelStaysJustAboveTheChart) {
    EXPECT_EQ(Y(1e12, 200), -1);
}

TEST(StripChartScale, LegendTexts) {
    EXPECT_EQ(LegendText(0, 10000), wxString("Ch A: 25000 cps"));
    EXPECT_EQ(LegendText(1, 10000), wxString("Ch B: 25000 cps"));
    EXPECT_EQ(LegendText(0, 333), wxString("Ch A: 832 cps"));  // 832.5 truncated
    EXPECT_EQ(LegendText(1, 0), wxString("Ch B: 0 cps"));
}

}  // namespace
