#pragma once

#include <wx/panel.h>

#include "dialogs/scanplot.h"

class wxPaintEvent;

// Shows the calibration scan as it grows (ScanPlot::Draw on every paint).
class ScanPlotPanel : public wxPanel {
public:
    ScanPlotPanel(wxWindow* parent, const wxSize& minSize);

    void SetRange(double startVoltage, double stopVoltage);
    void AddPoint(const ScanPoint& point);
    void ShowResult(double optimum, size_t centroidFirst, size_t centroidEnd);
    const ScanPlotData& Data() const { return data_; }

private:
    void OnPaint(wxPaintEvent& event);

    ScanPlotData data_;
};
