/*
 * Checks the scaling of the QC history plot. RangeOf finds the span of either the values or the
 * times, with a fraction of that span added as room on each side, and still gives a usable range
 * for one value or none. PlotPixel maps a value of that range onto a pixel count. It clamps values
 * outside the range and can flip the axis.
 */
#include <gtest/gtest.h>

#include "dialogs/qchistoryplot.h"

namespace {

// The times 100..300 span 200, so 0.05 room adds 10 on each side.
TEST(QcHistoryPlot, RangeWithRoomAndPixelsInside) {
    // 10..30 with 10 % room: 8..32.
    const std::vector<TimedValue> values = {{100, 10}, {200, 30}, {300, 20}};
    const PlotRange range = RangeOf(values, false, 0.1);
    EXPECT_DOUBLE_EQ(range.min, 8.0);
    EXPECT_DOUBLE_EQ(range.max, 32.0);
    const PlotRange times = RangeOf(values, true, 0.05);
    EXPECT_DOUBLE_EQ(times.min, 90.0);
    EXPECT_DOUBLE_EQ(times.max, 310.0);

    // 20 lies at (20-8)/24 of the range, half of 100 pixel steps, so it maps to 50 either way.
    // Flipping maps a value to 100 minus its pixel. -50 clamps to pixel 0, and 99 flipped also
    // clamps to 0.
    struct Case {
        double value;
        bool flipped;
        int pixel;
    };
    // 101 pixels over 8..32: a pixel is 0.24.
    const Case cases[] = {
        {8.0, false, 0}, {32.0, false, 100}, {20.0, false, 50}, {8.0, true, 100},
        {32.0, true, 0}, {20.0, true, 50},   {-50.0, false, 0}, {99.0, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlotPixel(c.value, range, 101, c.flipped), c.pixel) << c.value << (c.flipped ? " flipped" : "");
}

// A single value has no span, so the range is the value plus and minus 5 % of it. A zero value
// gets -1..1, and an empty list still gives min below max. 700 is in the middle of 665..735, so on
// 11 pixels it falls on pixel 5.
TEST(QcHistoryPlot, OneValueOrNoneStillGivesARange) {
    const PlotRange one = RangeOf({{5, 700.0}}, false, 0.1);
    EXPECT_DOUBLE_EQ(one.min, 665.0);  // 5 % of the value either side
    EXPECT_DOUBLE_EQ(one.max, 735.0);
    const PlotRange zero = RangeOf({{5, 0.0}}, false, 0.1);
    EXPECT_DOUBLE_EQ(zero.min, -1.0);
    EXPECT_DOUBLE_EQ(zero.max, 1.0);
    const PlotRange none = RangeOf({}, true, 0.1);
    EXPECT_LT(none.min, none.max);
    EXPECT_EQ(PlotPixel(700.0, one, 11, false), 5);
}

}  // namespace
