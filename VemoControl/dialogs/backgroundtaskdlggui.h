#pragma once

#include <wx/dialog.h>

class wxGauge;
class wxStaticText;

// Layout of the "Please wait" dialog: a caption bar only (no close box, no
// buttons), the message and, for tasks that report progress, a gauge.
class BackgroundTaskDlgGUI : public wxDialog {
public:
    BackgroundTaskDlgGUI(wxWindow* parent, const wxString& message, bool withGauge);

protected:
    wxStaticText* message_ = nullptr;
    wxGauge* gauge_ = nullptr;  // none unless withGauge
};
