#pragma once

#include <wx/dialog.h>

class ScanPlotPanel;
class wxButton;
class wxGauge;
class wxStaticText;

// Layout of the calibration's progress dialog: status, the scan plot, gauge,
// OK (hidden until a result is there) and Abort.
class ECalProgressDlgGUI : public wxDialog {
public:
    ECalProgressDlgGUI(wxWindow* parent, const wxString& title, const wxString& message);

protected:
    wxStaticText* statusText_ = nullptr;
    ScanPlotPanel* plot_ = nullptr;
    wxGauge* gauge_ = nullptr;
    wxButton* okButton_ = nullptr;
    wxButton* abortButton_ = nullptr;
};
