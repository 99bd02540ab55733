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
        {25000.0, 200, 0},    // full scale: the top row
        {24990.0, 200, 0},    // 199 - 199.92: truncated to the top row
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

// Values outside the chart stay on its edge rows, marked as off scale.
TEST(StripChartScale, OffScaleLevelsStayOnTheEdgeRows) {
    struct Case {
        double level;
        int y;
        bool offScale;
    };
    const Case cases[] = {
        {25.0, 0, true},     // 10 x full scale
        {2.6, 0, true},
        {2.5, 0, false},     // full scale itself is on the chart
        {1e12, 0, true},     // far beyond any int row
        {0.0, 199, false},
        {-0.5, 199, true},
        {-1e12, 199, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        EXPECT_EQ(Y(c.level, 200), c.y);
        EXPECT_EQ(OffScale(c.level), c.offScale);
    }
}

TEST(StripChartScale, LegendTexts) {
    EXPECT_EQ(LegendText(0, 10000), wxString("Ch A: 25000 cps"));
    EXPECT_EQ(LegendText(1, 10000), wxString("Ch B: 25000 cps"));
    EXPECT_EQ(LegendText(0, 333), wxString("Ch A: 832 cps"));  // 832.5 truncated
    EXPECT_EQ(LegendText(1, 0), wxString("Ch B: 0 cps"));
    // Beyond 858,993,459 the full scale no longer fits an int.
    EXPECT_EQ(LegendText(0, 858993460), wxString("Ch A: 2147483650 cps"));
    EXPECT_EQ(LegendText(1, 2147483647), wxString("Ch B: 5368709117 cps"));  // 5368709117.5
    EXPECT_EQ(LegendText(0, 10000000), wxString("Ch A: 25000000 cps"));
}

}  // namespace
