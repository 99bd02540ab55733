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
// (h - 1), full scale the top row (0). A level beyond either end stays on
// that end's row, so an over-range value remains visible.
int Y(double level, int height);

// True when the level lies outside the chart (above full scale or below 0):
// its point sits on the edge row and the column gets a mark.
bool OffScale(double level);

// The rate a chart's top row stands for: range x full scale, truncated.
// Wide enough for every range a device may report.
long long FullScaleRate(int range);

// Legend text "Ch A: %lld cps" / "Ch B: %lld cps" (channel 0 or 1) for a range.
wxString LegendText(int channel, int range);

}  // namespace StripChartScale
