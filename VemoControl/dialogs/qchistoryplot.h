#pragma once

#include <vector>

#include <wx/panel.h>

#include "lab/qchistory.h"

// One value over time for the history plot.
struct TimedValue {
    double time;  // seconds since the epoch
    double value;
};

// A value range with some room around it; a single value or none still
// gives a range a line can be drawn in.
struct PlotRange {
    double min;
    double max;
};
PlotRange RangeOf(const std::vector<TimedValue>& values, bool times, double margin);
// Pixel of a value in [0, pixels - 1]; the range's min is at `flipped` ? the
// last pixel : the first.
int PlotPixel(double value, const PlotRange& range, int pixels, bool flipped);

// The QC history as two plots over the same time axis: the background rates
// of both channels (green A, blue B) and the calibrated voltage.
class QcHistoryPlot : public wxPanel {
public:
    explicit QcHistoryPlot(wxWindow* parent);
    void SetEntries(const std::vector<Lab::QcEntry>& entries);

private:
    void OnPaint(wxPaintEvent& event);
    struct Series {
        const std::vector<TimedValue>* values;
        wxColour colour;
        wxString name;  // shown after the title in the series' colour
    };
    // Returns the plot rectangle it drew into.
    wxRect DrawPlot(wxDC& dc, const wxRect& area, const wxString& title, const std::vector<Series>& series);
    void DrawTimeAxis(wxDC& dc, const wxRect& plot);

    std::vector<TimedValue> background_[2];
    std::vector<TimedValue> voltage_;
    PlotRange time_{0, 1};
};
