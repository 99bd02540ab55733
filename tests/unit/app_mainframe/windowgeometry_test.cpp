#include <gtest/gtest.h>

#include "mainframe/windowgeometry.h"

namespace {

// Screen 1920 x 1080, default size 700 x 650.
TEST(WindowGeometry, ImplausibleValuesFallBack) {
    struct Case {
        WindowGeometry stored, expected;
    };
    const Case cases[] = {
        {{100, 50, 800, 600}, {100, 50, 800, 600}},
        {{-1, -1, 700, 650}, {-1, -1, 700, 650}},      // toolkit placement kept
        {{100, 50, 10, 600}, {100, 50, 700, 600}},     // too narrow
        {{100, 50, 5000, 600}, {100, 50, 700, 600}},   // wider than twice the screen
        {{100, 50, 3840, 600}, {100, 50, 3840, 600}},  // exactly twice is allowed
        {{100, 50, 20, 19}, {100, 50, 20, 650}},
        {{100, 50, 800, 2161}, {100, 50, 800, 650}},
        {{1915, 50, 800, 600}, {0, 50, 800, 600}},     // beyond the right edge - 10
        {{1910, 50, 800, 600}, {1910, 50, 800, 600}},
        {{-801, 50, 800, 600}, {0, 50, 800, 600}},     // entirely left of the screen
        {{-800, 50, 800, 600}, {-800, 50, 800, 600}},
        {{100, 1071, 800, 600}, {100, 0, 800, 600}},
        {{100, -700, 800, 600}, {100, 0, 800, 600}},
        {{-5000, 50, 5000, 600}, {0, 50, 700, 600}},   // x judged with the default width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored.x << "," << c.stored.y << " "
                                        << c.stored.width << "x" << c.stored.height);
        const WindowGeometry g = PlausibleGeometry(c.stored, 700, 650, 1920, 1080);
        EXPECT_EQ(g.x, c.expected.x);
        EXPECT_EQ(g.y, c.expected.y);
        EXPECT_EQ(g.width, c.expected.width);
        EXPECT_EQ(g.height, c.expected.height);
    }
}

}  // namespace
