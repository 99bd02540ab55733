#pragma once

#include <wx/dialog.h>

class wxButton;
class wxGauge;
class wxStaticText;

// Layout of the "Please wait" dialog: a caption bar only (no close box), the
// message and, for tasks that report progress, a gauge with a line below it
// saying what the task is doing. Tasks that can stop get a Cancel button,
// with a note above it (hidden at first) for the task's answer to a stop.
class BackgroundTaskDlgGUI : public wxDialog {
public:
    BackgroundTaskDlgGUI(wxWindow* parent, const wxString& message, bool withGauge, bool withCancel);

protected:
    wxStaticText* message_ = nullptr;
    wxGauge* gauge_ = nullptr;         // none unless withGauge
    wxStaticText* status_ = nullptr;   // none unless withGauge
    wxButton* cancel_ = nullptr;       // none unless withCancel; not wxID_CANCEL, which
                                       // the worker posts to report a failure
    wxStaticText* note_ = nullptr;     // none unless withCancel; hidden until a stop is refused
    // The width a status line or the note may take, in pixels.
    int TextWidth() const;
};
