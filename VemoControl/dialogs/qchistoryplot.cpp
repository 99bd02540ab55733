/*
 * Draws the QC history as two stacked plots that share one time axis: background counts of both
 * channels above, calibrated voltages below. SetEntries splits the entries by kind into
 * time-sorted series and fixes the common time range. Each paint then scales every plot's values
 * to that plot's own range and joins the points with lines.
 */
#include "dialogs/qchistoryplot.h"

#include <algorithm>
#include <cmath>

#include <wx/datetime.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "lab/isotime.h"
#include "mainframe/chartcolours.h"

// With times true the range spans the points' times, otherwise their values; margin is a share of
// the span added on each side. Example: values 10 and 20 with margin 0.1 give {9, 21}. A lone 50
// gives {47.5, 52.5}, a lone 0 gives {-1, 1}, and no values give {0, 1}.
PlotRange RangeOf(const std::vector<TimedValue>& values, bool times, double margin) {
    if (values.empty())
        return {0, 1};
    double low = values.front().time, high = low;
    if (!times)
        low = high = values.front().value;
    for (const TimedValue& v : values) {
        const double x = times ? v.time : v.value;
        low = std::min(low, x);
        high = std::max(high, x);
    }
    const double room = high > low ? (high - low) * margin : std::max(1.0, std::fabs(high) * 0.05);
    return {low - room, high + room};
}

int PlotPixel(double value, const PlotRange& range, int pixels, bool flipped) {
    const double share = (value - range.min) / (range.max - range.min);
    // Example: 15 in {10, 20} over 101 pixels is share 0.5, pixel 50. An unflipped 10 is pixel 0;
    // flipped it is 100, so larger values sit higher. Values outside the range are clamped to the
    // edges.
    const int pixel = static_cast<int>(std::lround(share * (pixels - 1)));
    const int clamped = std::clamp(pixel, 0, std::max(0, pixels - 1));
    return flipped ? pixels - 1 - clamped : clamped;
}

QcHistoryPlot::QcHistoryPlot(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(560, 300), wxBORDER_SIMPLE, wxT("qcPlot")) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &QcHistoryPlot::OnPaint, this);
    // Every size change repaints in full, since both plots and the axis are laid out from the
    // client size. Skip lets the default handling run as well.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        Refresh();
        event.Skip();
    });
}

void QcHistoryPlot::SetEntries(const std::vector<Lab::QcEntry>& entries) {
    std::vector<TimedValue> all;
    for (const Lab::QcEntry& entry : entries) {
        // Entries whose time does not parse are left out of every series and out of the time
        // range.
        const std::optional<double> time = Lab::ParseIsoTime(entry.time);
        if (!time)
            continue;
        if (entry.kind == Lab::QcEntry::Kind::Background) {
            background_[0].push_back({*time, entry.background.aCps});
            background_[1].push_back({*time, entry.background.bCps});
        } else {
            voltage_.push_back({*time, entry.calibration.optimumV});
        }
        // Only times feed the shared range, so both plots place an entry at the same x.
        all.push_back({*time, 0});
    }
    // Lines run forward in time; the history comes newest first.
    for (auto* series : {&background_[0], &background_[1], &voltage_})
        std::sort(series->begin(), series->end(), [](const TimedValue& a, const TimedValue& b) { return a.time < b.time; });
    time_ = RangeOf(all, true, 0.05);
    Refresh();
}

void QcHistoryPlot::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.Clear();
    const wxSize size = GetClientSize();
    // Room is kept below the lower plot for the date labels, the text height plus 4 pixels; the
    // rest of the height is split into two equal halves.
    const int dateHeight = dc.GetTextExtent(wxT("2026-12-13")).y + 4;
    const int half = (size.y - dateHeight) / 2;
    DrawPlot(dc, wxRect(0, 0, size.x, half), _("Background [cps]"),
             {{&background_[0], ChartColours::ChannelA(), _("Channel A:")},
              {&background_[1], ChartColours::ChannelB(), _("Channel B:")}});
    const wxRect lower = DrawPlot(dc, wxRect(0, half, size.x, half), _("Calibrated high voltage [V]"),
                                  {{&voltage_, wxColour(192, 0, 0), wxString()}});
    DrawTimeAxis(dc, lower);
}

void QcHistoryPlot::DrawTimeAxis(wxDC& dc, const wxRect& plot) {
    // Only channel A is checked, since channel B is filled exactly when channel A is.
    if (voltage_.empty() && background_[0].empty())
        return;
    // The first and last day on the time axis; the list has the exact times.
    const wxString first = wxDateTime(static_cast<time_t>(time_.min)).FormatISODate();
    const wxString last = wxDateTime(static_cast<time_t>(time_.max)).FormatISODate();
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    dc.DrawText(first, plot.x, plot.GetBottom() + 3);
    dc.DrawText(last, plot.GetRight() - dc.GetTextExtent(last).x, plot.GetBottom() + 3);
}

wxRect QcHistoryPlot::DrawPlot(wxDC& dc, const wxRect& area, const wxString& title, const std::vector<Series>& series) {
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    const wxSize titleSize = dc.GetTextExtent(title);
    dc.DrawText(title, area.x + 6, area.y + 4);
    int x = area.x + 6 + titleSize.x + 16;
    std::vector<TimedValue> values;
    for (const Series& s : series) {
        values.insert(values.end(), s.values->begin(), s.values->end());
        if (s.name.empty())
            continue;
        dc.SetTextForeground(s.colour);
        dc.DrawText(s.name, x, area.y + 4);
        x += dc.GetTextExtent(s.name).x + 12;
    }
    // All series of one plot share one value range, so channels A and B are drawn on the same
    // scale; every plot uses the shared time_.
    const PlotRange range = RangeOf(values, false, 0.1);
    const wxString low = wxString::Format(wxT("%g"), range.min), high = wxString::Format(wxT("%g"), range.max);
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    // The left margin comes from the value labels: the wider of the two end values plus 10 pixels.
    const int axisWidth = std::max(dc.GetTextExtent(low).x, dc.GetTextExtent(high).x) + 10;
    const wxRect plot(area.x + axisWidth, area.y + titleSize.y + 8, area.width - axisWidth - 10,
                      area.height - titleSize.y - 12);
    // The area is too small to draw into, but the rectangle is still returned so the time axis has
    // a place.
    if (plot.width < 10 || plot.height < 10)
        return plot;
    dc.SetPen(*wxGREY_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(plot);
    dc.DrawText(high, area.x + 4, plot.y);
    dc.DrawText(low, area.x + 4, plot.GetBottom() - dc.GetTextExtent(low).y);
    for (const Series& s : series) {
        dc.SetPen(wxPen(s.colour, 2));
        dc.SetBrush(wxBrush(s.colour));
        wxPoint previous;
        for (size_t i = 0; i < s.values->size(); ++i) {
            const TimedValue& v = (*s.values)[i];
            const wxPoint p(plot.x + PlotPixel(v.time, time_, plot.width, false),
                            plot.y + PlotPixel(v.value, range, plot.height, true));
            if (i > 0)
                dc.DrawLine(previous, p);
            dc.DrawCircle(p, 3);
            previous = p;
        }
    }
    return plot;
}
