/*
 * Draws the calibration scan plot of counts against high voltage inside fixed margins. Frame picks
 * the drawing area and a rounded top for the count axis. Pixel maps a voltage and a count into
 * that area. Draw paints in layers, so the later layers lie on top.
 */
#include "dialogs/scanplot.h"

#include <algorithm>
#include <cmath>
#include <wx/dc.h>

#include "dialogs/scanplotcolours.h"

namespace ScanPlot {

double AxisTop(double maxCounts) {
    // Example: a largest count of 340, with kMinPeakCounts lower, gives decade 100. 340 exceeds 1
    // and 2 times that but not 5, so the top is 500; exactly 200 gives 200.
    const double least = std::max(maxCounts, kMinPeakCounts);
    const double decade = std::pow(10.0, std::floor(std::log10(least)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (least <= factor * decade)
            return factor * decade;
    return 10.0 * decade;
}

ScanPlotFrame Frame(const wxSize& size, const ScanPlotData& data) {
    double maxCounts = 0.0;
    for (const ScanPoint& point : data.points)
        maxCounts = std::max(maxCounts, point.counts);
    // The margins hold the axis labels; max(1, …) keeps the area at least one pixel wide and high
    // in a tiny window.
    const wxRect area(kLeftMargin, kTopMargin, std::max(1, size.x - kLeftMargin - kRightMargin),
                      std::max(1, size.y - kTopMargin - kBottomMargin));
    return ScanPlotFrame{area, AxisTop(maxCounts)};
}

wxPoint Pixel(const ScanPlotFrame& frame, const ScanPlotData& data, double voltage, double counts) {
    // When start equals stop, the span is floored at 1e-9 so the division stays finite. Example:
    // with area x 56, width 201 and a scan from 500 to 1500 V, 1000 V lands at 56 + 0.5 × 200 =
    // 156.
    const double span = std::max(data.stopVoltage - data.startVoltage, 1e-9);
    const double x = frame.area.x + (voltage - data.startVoltage) / span * (frame.area.width - 1);
    // y grows downward: zero counts sit on the bottom row and maxCounts on the top row.
    const double y = frame.area.GetBottom() - counts / frame.maxCounts * (frame.area.height - 1);
    return wxPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
}

namespace {

void DrawAxes(wxDC& dc, const ScanPlotFrame& frame, const ScanPlotData& data) {
    const wxRect& a = frame.area;
    dc.SetPen(wxPen(kAxisColour));
    dc.DrawLine(a.GetLeft(), a.GetTop(), a.GetLeft(), a.GetBottom() + 1);
    dc.DrawLine(a.GetLeft(), a.GetBottom(), a.GetRight() + 1, a.GetBottom());
    dc.SetTextForeground(kAxisColour);
    const wxString top = wxString::Format(wxT("%.0f"), frame.maxCounts);
    dc.DrawText(top, a.GetLeft() - 4 - dc.GetTextExtent(top).x, a.GetTop() - 2);
    const wxString zero = wxT("0");
    dc.DrawText(zero, a.GetLeft() - 4 - dc.GetTextExtent(zero).x, a.GetBottom() - dc.GetCharHeight() + 2);
    const wxString start = wxString::Format(wxT("%.0f V"), data.startVoltage);
    const wxString stop = wxString::Format(wxT("%.0f V"), data.stopVoltage);
    dc.DrawText(start, a.GetLeft(), a.GetBottom() + 3);
    dc.DrawText(stop, a.GetRight() - dc.GetTextExtent(stop).x, a.GetBottom() + 3);
}

void DrawCurve(wxDC& dc, const ScanPlotFrame& frame, const ScanPlotData& data) {
    dc.SetPen(wxPen(kCurveColour, 1));
    dc.SetBrush(wxBrush(kCurveColour));
    for (size_t k = 0; k < data.points.size(); ++k) {
        const wxPoint p = Pixel(frame, data, data.points[k].voltage, data.points[k].counts);
        if (k > 0) {
            const wxPoint q = Pixel(frame, data, data.points[k - 1].voltage, data.points[k - 1].counts);
            dc.DrawLine(q, p);
        }
        dc.DrawRectangle(p.x - 1, p.y - 1, 3, 3);
    }
}

void DrawOptimum(wxDC& dc, const ScanPlotFrame& frame, const ScanPlotData& data) {
    if (data.optimum <= 0)
        return;
    // The optimum line runs the full height, from the top of the count axis down to the bottom.
    const wxPoint top = Pixel(frame, data, data.optimum, frame.maxCounts);
    dc.SetPen(wxPen(kOptimumColour, 1));
    dc.DrawLine(top.x, top.y, top.x, frame.area.GetBottom());
}

// Over the curve, so that the weighed points stand out.
void DrawCentroidPoints(wxDC& dc, const ScanPlotFrame& frame, const ScanPlotData& data) {
    if (data.optimum <= 0)
        return;
    dc.SetPen(wxPen(kCentroidColour, 1));
    dc.SetBrush(wxBrush(kCentroidColour));
    // Only points from centroidFirst up to but excluding centroidEnd are marked, and never past
    // the points held.
    for (size_t k = data.centroidFirst; k < data.centroidEnd && k < data.points.size(); ++k)
        dc.DrawCircle(Pixel(frame, data, data.points[k].voltage, data.points[k].counts), 3);
}

}  // namespace

void Draw(wxDC& dc, const wxSize& size, const ScanPlotData& data) {
    dc.SetBackground(wxBrush(kPlotBackground));
    dc.Clear();
    const ScanPlotFrame frame = Frame(size, data);
    DrawAxes(dc, frame, data);
    // The optimum is drawn before the curve, so the curve and the weighed points lie over it.
    DrawOptimum(dc, frame, data);
    DrawCurve(dc, frame, data);
    DrawCentroidPoints(dc, frame, data);
}

}  // namespace ScanPlot
