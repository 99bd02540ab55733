#include "mainframe/stripchart.h"

#include <algorithm>

#include <wx/dcmemory.h>
#include <wx/image.h>

#include "mainframe/bitmappanel.h"
#include "mainframe/chartcolours.h"
#include "mainframe/stripchartscale.h"

namespace {

// Marker columns ahead of the write position, so the eye finds "now".
constexpr int kMarkerGap = 5;
// Length of the tick that flags a value beyond the chart's edge: a curve
// lying flat on the edge row alone would look like a value at full scale.
constexpr int kEdgeMarkLength = 6;

wxBitmap BlankBitmap(wxSize size, const wxColour& background) {
    size.IncTo(wxSize(1, 1));
    wxBitmap bitmap(size);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    return bitmap;
}

// The row of the same level in a chart of another height.
int RescaleRow(int y, int oldHeight, int newHeight) {
    const int fromBottom = (oldHeight - 1) - y;
    return (newHeight - 1) - fromBottom * newHeight / oldHeight;
}

}  // namespace

void StripChart::Reset() {
    panel_->SetBitmap(BlankBitmap(panel_->GetClientSize(), panel_->GetBackgroundColour()));
    panel_->Refresh(false);
    column_ = 0;
    x_ = 0;
    lastY_[0] = lastY_[1] = kNoPoint;
}

bool StripChart::NeedsReset() const {
    const wxBitmap& bitmap = panel_->GetBitmap();
    return !bitmap.IsOk() || bitmap.GetSize() != panel_->GetClientSize();
}

void StripChart::Resize() {
    const wxBitmap old = panel_->GetBitmap();
    if (!old.IsOk()) {
        Reset();
        return;
    }
    wxBitmap bitmap = BlankBitmap(panel_->GetClientSize(), panel_->GetBackgroundColour());
    const int oldHeight = old.GetHeight();
    const int height = bitmap.GetHeight();
    {
        // Nearest-neighbour scaling keeps the curves' colours exact.
        wxImage picture = old.ConvertToImage();
        picture.Rescale(old.GetWidth(), height, wxIMAGE_QUALITY_NEAREST);
        wxMemoryDC dc(bitmap);
        dc.DrawBitmap(wxBitmap(picture), 0, 0, false);
    }
    for (int& y : lastY_)
        if (y != kNoPoint)
            y = RescaleRow(y, oldHeight, height);
    if (x_ >= bitmap.GetWidth())
        x_ = 0;
    panel_->SetBitmap(bitmap);
    panel_->Refresh(false);
}

void StripChart::AddColumn(double levelA, double levelB) {
    wxBitmap& bitmap = panel_->GetBitmap();
    if (!bitmap.IsOk())
        return;
    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    const int x = x_ % width;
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
    x_ = (x + 1) % width;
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
    if (StripChartScale::OffScale(level))
        DrawEdgeMark(dc, channel, x, y, height);
}

void StripChart::DrawEdgeMark(wxDC& dc, int channel, int x, int y, int height) {
    dc.SetPen(wxPen(ChartColours::Channel(channel), 1));
    const int toward = y == 0 ? kEdgeMarkLength : -kEdgeMarkLength;
    const int end = std::clamp(y + toward, 0, height - 1);
    dc.DrawLine(x, y, x, end);
    dc.DrawPoint(x, end);  // lines leave out their last pixel
}

void StripChart::DrawMarker(wxDC& dc, int x, int width, int height) {
    dc.SetPen(*wxGREY_PEN);
    if (column_ == 0) {
        for (int i = x + 1; i <= x + kMarkerGap && i < width; ++i)
            dc.DrawLine(i, 0, i, height);
    } else {
        const int m = (x + kMarkerGap) % width;
        dc.DrawLine(m, 0, m, height);
    }
}
