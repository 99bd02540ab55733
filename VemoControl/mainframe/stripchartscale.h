#pragma once

#include <wx/string.h>

// Scale of the strip chart: a level of 1 is the channel's analog-output range
// (cps per volt); the chart's full height is 2.5 levels.
namespace StripChartScale {

constexpr double kFullScale = 2.5;

// The chart level of a rate, or -1 (no curve) when the channel does not drive
// an output or has no range.
double Level(double rate, bool enabled, int range);

// Pixel row of a level in a chart of the given height: 0 is the bottom row
// (h - 1), full scale is just above the top edge (-1).
int Y(double level, int height);

// Legend text "Ch A: %d cps" / "Ch B: %d cps" (channel 0 or 1) for a range.
wxString LegendText(int channel, int range);

}  // namespace StripChartScale
