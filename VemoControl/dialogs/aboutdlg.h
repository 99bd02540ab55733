#pragma once

#include <wx/dialog.h>

#include "app/exceptionguard.h"

// The about box: program name, a notice line, version and build number, and
// the information text (the device and detector, or that there is none).
// It builds its own layout; it keeps no state beyond its controls.
class AboutDlg : public ExceptionGuard<wxDialog> {
public:
    AboutDlg(wxWindow* parent, const wxString& info);
};

// "Version 1.2.0 Build 310", translated.
wxString AboutVersionLine();
