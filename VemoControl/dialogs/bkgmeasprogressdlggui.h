#pragma once

#include <wx/dialog.h>

class wxButton;
class wxGauge;
class wxStaticText;

// Layout of the background measurement's progress dialog: status, gauge,
// rate and uncertainty of both channels, OK (hidden until complete) and Abort.
class BkgMeasProgressDlgGUI : public wxDialog {
public:
    BkgMeasProgressDlgGUI(wxWindow* parent, const wxString& title);

protected:
    wxStaticText* statusText_ = nullptr;
    wxGauge* gauge_ = nullptr;
    wxStaticText* rateText_[2] = {nullptr, nullptr};
    wxStaticText* uncertaintyText_[2] = {nullptr, nullptr};
    wxButton* okButton_ = nullptr;
    wxButton* abortButton_ = nullptr;
};
