// The strip chart's drawing rules, read back from the pixels of its bitmap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include "guiloop.h"
#include "mainframe/bitmappanel.h"
#include "mainframe/stripchart.h"

namespace {

constexpr int kChartWidth = 20;
constexpr int kChartHeight = 30;

// What a pixel shows. Lines are anti-aliased, so a pixel counts as the colour
// it is nearest to among the few the chart uses.
enum class Ink { Background, Grey, A, B, Other };

void PrintTo(Ink ink, std::ostream* os) {
    static const char* const names[] = {"background", "grey", "A (green)", "B (blue)", "other"};
    *os << names[static_cast<int>(ink)];
}

const wxColour kBackground(255, 250, 205);  // not a default, so the panel's own is proven used
const wxColour kGrey(128, 128, 128);        // wxGREY_PEN
const wxColour kGreenA(0, 192, 0);
const wxColour kBlueB(0, 0, 255);

int Distance(const wxImage& image, int x, int y, const wxColour& c) {
    return std::abs(image.GetRed(x, y) - c.Red()) + std::abs(image.GetGreen(x, y) - c.Green()) +
           std::abs(image.GetBlue(x, y) - c.Blue());
}

Ink InkAt(const wxImage& image, int x, int y) {
    const struct {
        Ink ink;
        const wxColour& colour;
    } inks[] = {{Ink::Background, kBackground}, {Ink::Grey, kGrey}, {Ink::A, kGreenA}, {Ink::B, kBlueB}};
    Ink best = Ink::Other;
    int bestDistance = 120;  // farther from all of them: something else
    for (const auto& i : inks) {
        const int d = Distance(image, x, y, i.colour);
        if (d < bestDistance) {
            best = i.ink;
            bestDistance = d;
        }
    }
    return best;
}

// Rows of column x that show the ink.
std::vector<int> Rows(const wxImage& image, int x, Ink ink) {
    std::vector<int> rows;
    for (int y = 0; y < image.GetHeight(); ++y)
        if (InkAt(image, x, y) == ink)
            rows.push_back(y);
    return rows;
}

bool ColumnIs(const wxImage& image, int x, Ink ink) {
    return static_cast<int>(Rows(image, x, ink).size()) == image.GetHeight();
}

// Columns whose every pixel is grey, and whether all others are plain background.
std::set<int> GreyColumns(const wxImage& image, bool* restIsBackground) {
    std::set<int> grey;
    *restIsBackground = true;
    for (int x = 0; x < image.GetWidth(); ++x) {
        if (ColumnIs(image, x, Ink::Grey))
            grey.insert(x);
        else if (!ColumnIs(image, x, Ink::Background))
            *restIsBackground = false;
    }
    return grey;
}

std::string Text(const std::set<int>& columns) {
    std::string text;
    for (int x : columns)
        text += std::to_string(x) + " ";
    return text;
}

// A chart panel of 20 x 30 pixels in a small frame.
class StripChartTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame_ = new wxFrame(nullptr, wxID_ANY, "Strip chart");
        // The panel sits on a holder, so the frame does not stretch it.
        auto* holder = new wxPanel(frame_);
        panel_ = new BitmapPanel(holder);
        panel_->SetBackgroundColour(kBackground);
        panel_->SetClientSize(kChartWidth, kChartHeight);
        frame_->Show();
        PumpFor(20);
        chart_ = std::make_unique<StripChart>(panel_);
        chart_->Reset();
        ASSERT_EQ(panel_->GetBitmap().GetSize(), wxSize(kChartWidth, kChartHeight));
    }
    void TearDown() override {
        chart_.reset();
        frame_->Destroy();
        PumpUntil([&] { return !frame_; }, 5000);
    }

    wxImage Image() const { return panel_->GetBitmap().ConvertToImage(); }
    void AddEmptyColumns(int count) {
        for (int i = 0; i < count; ++i)
            chart_->AddColumn(-1, -1);
    }

    wxWeakRef<wxFrame> frame_;
    BitmapPanel* panel_ = nullptr;
    std::unique_ptr<StripChart> chart_;
};

TEST_F(StripChartTest, ResetFillsTheChartWithThePanelBackground) {
    const wxImage image = Image();
    for (int x = 0; x < kChartWidth; ++x)
        EXPECT_TRUE(ColumnIs(image, x, Ink::Background)) << "column " << x;
    EXPECT_EQ(Distance(image, 7, 9, kBackground), 0);
}

TEST_F(StripChartTest, WriteColumnIsErasedInTheBackgroundColour) {
    for (int x : {0, 7, 19}) {
        SCOPED_TRACE(testing::Message() << "column " << x);
        chart_->Reset();
        AddEmptyColumns(x);
        {
            wxMemoryDC dc(panel_->GetBitmap());
            dc.SetPen(*wxBLACK_PEN);
            dc.DrawLine(x, 0, x, kChartHeight);
        }
        ASSERT_EQ(Rows(Image(), x, Ink::Background).size(), 0u) << "the column was not blackened";
        chart_->AddColumn(-1, -1);
        EXPECT_TRUE(ColumnIs(Image(), x, Ink::Background));
        // Away from the anti-aliased top row, the colour is exact.
        EXPECT_EQ(Distance(Image(), x, kChartHeight / 2, kBackground), 0);
    }
}

TEST_F(StripChartTest, GreyMarkersRunAheadOfTheWritePositionAndWrap) {
    struct Case {
        int columns;  // drawn since the reset
        std::set<int> grey;
    };
    const Case cases[] = {
        {1, {1, 2, 3, 4, 5}},     // the first column after a reset: five lines
        {2, {2, 3, 4, 5, 6}},     // then one line at x + 5
        {3, {3, 4, 5, 6, 7}},
        {15, {15, 16, 17, 18, 19}},
        {16, {16, 17, 18, 19, 0}},  // x = 15: (15 + 5) mod 20 wraps to the left edge
        {19, {19, 0, 1, 2, 3}},
        {20, {0, 1, 2, 3, 4}},
        {21, {1, 2, 3, 4, 5}},  // the second pass erases column 0 and marks 5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " columns");
        chart_->Reset();
        AddEmptyColumns(c.columns);
        const wxImage image = Image();
        bool restIsBackground = false;
        const std::set<int> grey = GreyColumns(image, &restIsBackground);
        EXPECT_EQ(grey, c.grey) << "grey columns: " << Text(grey);
        EXPECT_TRUE(restIsBackground);
        for (int x : c.grey)
            EXPECT_EQ(Distance(image, x, kChartHeight / 2, kGrey), 0) << "column " << x;
    }
}

TEST_F(StripChartTest, CurvesOfBothChannelsWithAOnTop) {
    // Rows for h = 30: level 0 -> 29, 0.5 -> 23, 1.25 -> 14, 2.0 -> 5.
    struct Case {
        double levelA, levelB;
        int row;
        Ink ink;
    };
    const Case cases[] = {
        {1.25, 0.5, 14, Ink::A},
        {1.25, 0.5, 23, Ink::B},
        {0.5, 1.25, 23, Ink::A},
        {0.5, 1.25, 14, Ink::B},
        {0.0, 2.0, 29, Ink::A},
        {0.0, 2.0, 5, Ink::B},
        {1.25, 1.25, 14, Ink::A},  // where the curves meet, A is drawn last
        {0.0, 0.0, 29, Ink::A},
        {1.25, -1, 14, Ink::A},
        {-1, 1.25, 14, Ink::B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "A " << c.levelA << ", B " << c.levelB << ", row " << c.row);
        chart_->Reset();
        chart_->AddColumn(c.levelA, c.levelB);
        EXPECT_EQ(InkAt(Image(), 0, c.row), c.ink);
    }
}

TEST_F(StripChartTest, GapForgetsTheLastPoint) {
    // The curve goes from the bottom row (level 0) to row 5 (level 2) in
    // column 2; a gap in column 1 breaks the line.
    struct Case {
        int channel;
        bool gap;
        std::vector<int> rowsColumn1, rowsColumn2;  // of the channel's colour; empty: not checked
        std::vector<int> connectedRows;  // rows of column 2 that the connecting line crosses
    };
    const Case cases[] = {
        {0, true, {5}, {5}, {}},
        {1, true, {5}, {5}, {}},
        {0, false, {}, {}, {6, 7, 8}},
        {1, false, {}, {}, {6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel << (c.gap ? ", gap" : ", no gap"));
        const auto add = [&](double level) {
            chart_->AddColumn(c.channel == 0 ? level : -1, c.channel == 1 ? level : -1);
        };
        chart_->Reset();
        add(0.0);
        add(c.gap ? -1 : 0.0);
        add(2.0);
        const wxImage image = Image();
        const Ink ink = c.channel == 0 ? Ink::A : Ink::B;
        if (c.gap) {
            // Only the short stroke from (2, 5) back to (1, 5): no line
            // down to the point before the gap.
            EXPECT_EQ(Rows(image, 1, ink), c.rowsColumn1);
            EXPECT_EQ(Rows(image, 2, ink), c.rowsColumn2);
        }
        for (int row : c.connectedRows)
            EXPECT_EQ(InkAt(image, 2, row), ink) << "row " << row;
    }
}

}  // namespace
