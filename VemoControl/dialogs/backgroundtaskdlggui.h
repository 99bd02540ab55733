#pragma once

#include <wx/dialog.h>

class wxButton;
class wxGauge;
class wxStaticText;

// Layout of the "Please wait" dialog: a caption bar only (no close box), the
// message and, for tasks that report progress, a gauge with a line below it
// saying what the task is doing. Tasks that can stop get a Cancel button.
class BackgroundTaskDlgGUI : public wxDialog {
public:
    BackgroundTaskDlgGUI(wxWindow* parent, const wxString& message, bool withGauge, bool withCancel);

protected:
    wxStaticText* message_ = nullptr;
    wxGauge* gauge_ = nullptr;         // none unless withGauge
    wxStaticText* status_ = nullptr;   // none unless withGauge
    wxButton* cancel_ = nullptr;       // none unless withCancel; not wxID_CANCEL, which
                                       // the worker posts to report a failure
};
