#include "dialogs/qchistoryplot.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "lab/isotime.h"
#include "mainframe/chartcolours.h"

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
    const int pixel = static_cast<int>(std::lround(share * (pixels - 1)));
    const int clamped = std::clamp(pixel, 0, std::max(0, pixels - 1));
    return flipped ? pixels - 1 - clamped : clamped;
}

QcHistoryPlot::QcHistoryPlot(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(560, 300), wxBORDER_SIMPLE, wxT("qcPlot")) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &QcHistoryPlot::OnPaint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        Refresh();
        event.Skip();
    });
}

void QcHistoryPlot::SetEntries(const std::vector<Lab::QcEntry>& entries) {
    std::vector<TimedValue> all;
    for (const Lab::QcEntry& entry : entries) {
        const std::optional<double> time = Lab::ParseIsoTime(entry.time);
        if (!time)
            continue;
        if (entry.kind == Lab::QcEntry::Kind::Background) {
            background_[0].push_back({*time, entry.background.aCps});
            background_[1].push_back({*time, entry.background.bCps});
        } else {
            voltage_.push_back({*time, entry.calibration.optimumV});
        }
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
    const int half = size.y / 2;
    DrawPlot(dc, wxRect(0, 0, size.x, half), _("Background [cps]"), {background_[0], background_[1]},
             {ChartColours::ChannelA(), ChartColours::ChannelB()});
    DrawPlot(dc, wxRect(0, half, size.x, size.y - half), _("Calibrated high voltage [V]"), {voltage_},
             {wxColour(192, 0, 0)});
}

void QcHistoryPlot::DrawPlot(wxDC& dc, const wxRect& area, const wxString& title,
                             const std::vector<std::vector<TimedValue>>& series, const std::vector<wxColour>& colours) {
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    const wxSize titleSize = dc.GetTextExtent(title);
    dc.DrawText(title, area.x + 6, area.y + 4);
    std::vector<TimedValue> values;
    for (const auto& s : series)
        values.insert(values.end(), s.begin(), s.end());
    const PlotRange range = RangeOf(values, false, 0.1);
    const wxString low = wxString::Format(wxT("%g"), range.min), high = wxString::Format(wxT("%g"), range.max);
    const int axisWidth = std::max(dc.GetTextExtent(low).x, dc.GetTextExtent(high).x) + 10;
    const wxRect plot(area.x + axisWidth, area.y + titleSize.y + 8, area.width - axisWidth - 10,
                      area.height - titleSize.y - 16);
    if (plot.width < 10 || plot.height < 10)
        return;
    dc.SetPen(*wxGREY_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(plot);
    dc.DrawText(high, area.x + 4, plot.y);
    dc.DrawText(low, area.x + 4, plot.GetBottom() - dc.GetTextExtent(low).y);
    for (size_t s = 0; s < series.size(); ++s) {
        dc.SetPen(wxPen(colours[s], 2));
        dc.SetBrush(wxBrush(colours[s]));
        wxPoint previous;
        for (size_t i = 0; i < series[s].size(); ++i) {
            const wxPoint p(plot.x + PlotPixel(series[s][i].time, time_, plot.width, false),
                            plot.y + PlotPixel(series[s][i].value, range, plot.height, true));
            if (i > 0)
                dc.DrawLine(previous, p);
            dc.DrawCircle(p, 3);
            previous = p;
        }
    }
}
