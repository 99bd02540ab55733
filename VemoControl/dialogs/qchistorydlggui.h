#pragma once

#include <wx/dialog.h>

class QcHistoryPlot;
class wxListCtrl;

// Layout of the QC history window: the entries in a list, newest first,
// and below it the plot of the background rates and calibrated voltages
// over time. Named "qcList" and "qcPlot" for tests.
class QcHistoryDlgGUI : public wxDialog {
public:
    explicit QcHistoryDlgGUI(wxWindow* parent);

protected:
    wxListCtrl* list_ = nullptr;
    QcHistoryPlot* plot_ = nullptr;
};
