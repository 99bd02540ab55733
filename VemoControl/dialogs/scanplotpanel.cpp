/*
 * Holds the calibration scan's data and paints it through ScanPlot::Draw. SetRange, AddPoint and
 * ShowResult each change the ScanPlotData and request a repaint, so the plot grows as points
 * arrive.
 */
#include "dialogs/scanplotpanel.h"

#include <wx/dcbuffer.h>

ScanPlotPanel::ScanPlotPanel(wxWindow* parent, const wxSize& minSize)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, minSize, wxBORDER_SIMPLE) {
    // The min size is set as well as the initial size, so sizers keep the panel at least this
    // large.
    SetMinSize(minSize);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ScanPlotPanel::OnPaint, this);
}

void ScanPlotPanel::SetRange(double startVoltage, double stopVoltage) {
    data_.startVoltage = startVoltage;
    data_.stopVoltage = stopVoltage;
    Refresh();
}

void ScanPlotPanel::AddPoint(const ScanPoint& point) {
    data_.points.push_back(point);
    Refresh();
}

void ScanPlotPanel::ShowResult(double optimum, size_t centroidFirst, size_t centroidEnd) {
    data_.optimum = optimum;
    data_.centroidFirst = centroidFirst;
    data_.centroidEnd = centroidEnd;
    Refresh();
}

void ScanPlotPanel::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    ScanPlot::Draw(dc, GetClientSize(), data_);
}
