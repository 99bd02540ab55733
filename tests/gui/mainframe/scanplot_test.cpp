// The calibration plot's drawing, read back from the pixels of a bitmap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "dialogs/scanplot.h"
#include "dialogs/scanplotcolours.h"

namespace {

constexpr int kWidth = 268;   // plot area 200 px wide (56 + 200 + 12)
constexpr int kHeight = 133;  // plot area 101 px high (10 + 101 + 22)

// Sums the absolute red, green and blue differences, so 0 is an exact match and 765 the farthest
// possible.
int Distance(const wxImage& image, const wxPoint& p, const wxColour& c) {
    return std::abs(image.GetRed(p.x, p.y) - c.Red()) + std::abs(image.GetGreen(p.x, p.y) - c.Green()) +
           std::abs(image.GetBlue(p.x, p.y) - c.Blue());
}

// A margin of 120 lets anti-aliased edge pixels still count as the colour they blend from.
bool Inked(const wxImage& image, const wxPoint& p, const wxColour& c) {
    return Distance(image, p, c) < 120;
}

wxImage Draw(const ScanPlotData& data) {
    wxBitmap bitmap(kWidth, kHeight, 24);
    {
        // The DC's scope closes before the conversion, so the drawing is finished and the bitmap
        // is no longer selected into it.
        wxMemoryDC dc(bitmap);
        ScanPlot::Draw(dc, wxSize(kWidth, kHeight), data);
    }
    return bitmap.ConvertToImage();
}

// 630 V to 830 V: one volt per pixel; counts 0..100 on 100 pixels.
ScanPlotData Scan(const std::vector<double>& counts) {
    ScanPlotData data;
    data.startVoltage = 630.0;
    data.stopVoltage = 830.0;
    // Points lie 2 V apart, so point k is at 630 + 2k V and, at one volt per pixel, at x = 56 +
    // 2k.
    for (size_t k = 0; k < counts.size(); ++k)
        data.points.push_back(ScanPoint{630.0 + 2.0 * k, counts[k]});
    return data;
}

TEST(ScanPlotAxis, TopIsARoundNumberAtOrAboveTheLargestCount) {
    struct Case {
        double max, top;
    } cases[] = {{0, 50}, {29, 50}, {100, 100}, {101, 200}, {1999, 2000}, {2001, 5000}, {5001, 10000}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ScanPlot::AxisTop(c.max), c.top) << c.max;
}

TEST(ScanPlotGeometry, VoltageAcrossCountsUp) {
    const ScanPlotData data = Scan({10, 20, 40, 80, 100, 80, 40, 20});
    const ScanPlotFrame frame = ScanPlot::Frame(wxSize(kWidth, kHeight), data);
    EXPECT_EQ(frame.area, wxRect(56, 10, 200, 101));
    EXPECT_DOUBLE_EQ(frame.maxCounts, 100.0);
    EXPECT_EQ(ScanPlot::Pixel(frame, data, 630.0, 0.0), wxPoint(56, 110));    // bottom left
    // 255 is the area's last column (56 + 200 - 1) and 10 its first row.
    EXPECT_EQ(ScanPlot::Pixel(frame, data, 830.0, 100.0), wxPoint(255, 10));  // top right
    // 638 V is 8 V right of 630, so x = 64; 80 counts is 80 rows up from 110, so y = 30.
    EXPECT_EQ(ScanPlot::Pixel(frame, data, 638.0, 80.0), wxPoint(64, 30));
}

TEST(ScanPlotDrawing, CurveWhileRunningThenOptimumAndWeighedPoints) {
    ScanPlotData data = Scan({10, 20, 40, 80, 100, 80, 40, 20});
    const wxImage running = Draw(data);
    // Points at (56 + 2k, 110 - counts).
    EXPECT_TRUE(Inked(running, wxPoint(64, 10), kCurveColour)) << "peak point";
    EXPECT_TRUE(Inked(running, wxPoint(60, 70), kCurveColour)) << "third point";
    EXPECT_FALSE(Inked(running, wxPoint(64, 10), kCentroidColour)) << "no evaluation yet";
    EXPECT_TRUE(Inked(running, wxPoint(56, 60), kAxisColour)) << "count axis";
    EXPECT_TRUE(Inked(running, wxPoint(150, 110), kAxisColour)) << "voltage axis";
    // x = 200 lies past the last point (k = 7, x = 70), so only background is there.
    EXPECT_TRUE(Inked(running, wxPoint(200, 50), kPlotBackground));

    // The worked example: optimum 638 V from points 3..5.
    data.optimum = 638.0;
    data.centroidFirst = 3;
    // The end is one past the last weighed point: points 3, 4 and 5 are at 636, 638 and 640 V,
    // with 80, 100 and 80 counts.
    data.centroidEnd = 6;
    const wxImage complete = Draw(data);
    // These are those three points: x = 56 + 2k and y = 110 - counts.
    for (const wxPoint p : {wxPoint(62, 30), wxPoint(64, 10), wxPoint(66, 30)})
        EXPECT_TRUE(Inked(complete, p, kCentroidColour)) << p.x << "," << p.y;
    EXPECT_TRUE(Inked(complete, wxPoint(60, 70), kCurveColour)) << "a point not weighed stays the curve's";
    EXPECT_TRUE(Inked(complete, wxPoint(64, 60), kOptimumColour)) << "optimum line at 638 V";
    EXPECT_TRUE(Inked(complete, wxPoint(64, 100), kOptimumColour));
}

}  // namespace
