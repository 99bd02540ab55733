#pragma once

#include <cstddef>
#include <vector>
#include <wx/gdicmn.h>

#include "procedures/hvscan.h"

class wxDC;

// What the calibration's plot shows: counts against the high voltage over
// the scan's range, and once the scan is evaluated the optimum and the points
// it was weighed from.
struct ScanPlotData {
    double startVoltage = 0.0;
    double stopVoltage = 1.0;
    std::vector<ScanPoint> points;
    double optimum = -1.0;  // volts; none below 0
    size_t centroidFirst = 0;
    size_t centroidEnd = 0;
};

// Where the data lands in a picture of a given size.
struct ScanPlotFrame {
    wxRect area;       // inside the axes
    double maxCounts;  // the top of the count axis
};

namespace ScanPlot {

constexpr int kLeftMargin = 56;
constexpr int kRightMargin = 12;
constexpr int kTopMargin = 10;
constexpr int kBottomMargin = 22;

// The top of the count axis: a round number (1, 2 or 5 times a power of
// ten) at or above the largest count, at least kMinPeakCounts.
double AxisTop(double maxCounts);
ScanPlotFrame Frame(const wxSize& size, const ScanPlotData& data);
wxPoint Pixel(const ScanPlotFrame& frame, const ScanPlotData& data, double voltage, double counts);

// Draws the whole picture: background, axes with their end values, the
// curve with its points, the weighed points and the optimum.
void Draw(wxDC& dc, const wxSize& size, const ScanPlotData& data);

}  // namespace ScanPlot
