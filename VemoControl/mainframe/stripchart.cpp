#include "mainframe/stripchart.h"

#include <wx/dcmemory.h>

#include "mainframe/bitmappanel.h"
#include "mainframe/chartcolours.h"
#include "mainframe/stripchartscale.h"

namespace {

// Marker columns ahead of the write position, so the eye finds "now".
constexpr int kMarkerGap = 5;

}  // namespace

void StripChart::Reset() {
    wxSize size = panel_->GetClientSize();
    size.IncTo(wxSize(1, 1));
    wxBitmap bitmap(size);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(panel_->GetBackgroundColour()));
        dc.Clear();
    }
    panel_->SetBitmap(bitmap);
    panel_->Refresh(false);
    column_ = 0;
    lastY_[0] = lastY_[1] = kNoPoint;
}

bool StripChart::NeedsReset() const {
    const wxBitmap& bitmap = panel_->GetBitmap();
    return !bitmap.IsOk() || bitmap.GetSize() != panel_->GetClientSize();
}

void StripChart::AddColumn(double levelA, double levelB) {
    wxBitmap& bitmap = panel_->GetBitmap();
    if (!bitmap.IsOk())
        return;
    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    const int x = column_ % width;
    {
        wxMemoryDC dc(bitmap);
        dc.SetPen(wxPen(panel_->GetBackgroundColour()));
        dc.DrawLine(x, 0, x, height);
        // B first, so A is on top where both curves meet.
        DrawCurve(dc, 1, levelB, x, height);
        DrawCurve(dc, 0, levelA, x, height);
        DrawMarker(dc, x, width, height);
    }
    panel_->Refresh(false);
    ++column_;
}

void StripChart::DrawCurve(wxDC& dc, int channel, double level, int x, int height) {
    if (level < 0) {
        lastY_[channel] = kNoPoint;  // the next curve starts without a connecting line
        return;
    }
    const int y = StripChartScale::Y(level, height);
    if (lastY_[channel] == kNoPoint)
        lastY_[channel] = y;
    dc.SetPen(wxPen(ChartColours::Channel(channel), 1));
    dc.DrawLine(x, y, x - 1, lastY_[channel]);
    lastY_[channel] = y;
}

void StripChart::DrawMarker(wxDC& dc, int x, int width, int height) {
    dc.SetPen(*wxGREY_PEN);
    if (column_ == 0) {
        for (int i = x + 1; i <= kMarkerGap; ++i)
            dc.DrawLine(i, 0, i, height);
    } else {
        const int m = (x + kMarkerGap) % width;
        dc.DrawLine(m, 0, m, height);
    }
}
