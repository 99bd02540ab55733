/*
 * Checks how a stored window position and size are made plausible for the screen, and how they are
 * read from and written to a wxFileConfig. PlausibleGeometry is driven by a table of stored and
 * expected geometries. ReadWindowGeometry and WriteWindowGeometry work on an in-memory config
 * built from text. Missing keys fall back to defaults, and writing while maximised leaves the
 * earlier normal geometry in place.
 */
#include <gtest/gtest.h>

#include <memory>

#include <wx/fileconf.h>
#include <wx/sstream.h>

#include "mainframe/windowgeometry.h"

namespace {

// Screen 1920 x 1080, default size 700 x 650.
TEST(WindowGeometry, ImplausibleValuesFallBack) {
    struct Case {
        WindowGeometry stored, expected;
    };
    // Width and height are checked first, each on its own bounds. The position is then judged with
    // the corrected width. In the last case, width 5000 exceeds 2 x 1920 and falls back to 700.
    // Then x = -5000 plus 700 still ends left of the screen, so x becomes 0. By contrast, -800
    // plus 800 just reaches 0 and is kept. For y, 1071 lies past 1080 - 10, so it becomes 0.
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

namespace {

// Builds a wxFileConfig from the given text through a string stream, so each test starts from
// known content.
std::unique_ptr<wxFileConfig> Store(const char* text) {
    wxStringInputStream input(wxString::FromUTF8(text));
    return std::make_unique<wxFileConfig>(input);
}

TEST(WindowGeometry, ReadUsesDefaultsForMissingKeys) {
    bool maximized = true;
    // An empty config has no keys. The position falls back to -1 and the size to the given
    // defaults. maximized is set to false even though it was true before the call.
    auto empty = Store("");
    const WindowGeometry g = ReadWindowGeometry(*empty, 700, 650, maximized);
    EXPECT_EQ(g.x, -1);
    EXPECT_EQ(g.y, -1);
    EXPECT_EQ(g.width, 700);
    EXPECT_EQ(g.height, 650);
    EXPECT_FALSE(maximized);

    auto stored = Store("[LastUsed/Window]\nX=5\nY=6\nWidth=800\nHeight=600\nMaximized=1\n");
    const WindowGeometry s = ReadWindowGeometry(*stored, 700, 650, maximized);
    EXPECT_EQ(s.x, 5);
    EXPECT_EQ(s.y, 6);
    EXPECT_EQ(s.width, 800);
    EXPECT_EQ(s.height, 600);
    EXPECT_TRUE(maximized);
}

TEST(WindowGeometry, MaximisedKeepsTheNormalGeometryStored) {
    auto config = Store("[LastUsed/Window]\nX=5\nY=6\nWidth=800\nHeight=600\nMaximized=0\n");
    // Writing while maximised leaves the stored normal geometry as it was. X and Width read back
    // as the earlier 5 and 800, not 0 and 1920.
    WriteWindowGeometry(*config, WindowGeometry{0, 0, 1920, 1080}, true);
    bool maximized = false;
    const WindowGeometry g = ReadWindowGeometry(*config, 700, 650, maximized);
    EXPECT_TRUE(maximized);
    EXPECT_EQ(g.x, 5);
    EXPECT_EQ(g.width, 800);

    // Not maximised: all four values are replaced and the flag is cleared.
    WriteWindowGeometry(*config, WindowGeometry{10, 20, 900, 700}, false);
    const WindowGeometry n = ReadWindowGeometry(*config, 700, 650, maximized);
    EXPECT_FALSE(maximized);
    EXPECT_EQ(n.x, 10);
    EXPECT_EQ(n.y, 20);
    EXPECT_EQ(n.width, 900);
    EXPECT_EQ(n.height, 700);
}

}  // namespace
