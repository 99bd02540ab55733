#pragma once

#include <wx/dialog.h>

class wxButton;
class wxListCtrl;

// Layout of the list of devices the network discovery found. The list
// carries the window name "results" for tests and accessibility tools.
class DiscoverIPResultsDlgGUI : public wxDialog {
public:
    DiscoverIPResultsDlgGUI(wxWindow* parent, const wxString& title, const wxSize& size);

protected:
    wxListCtrl* results_ = nullptr;
    wxButton* okButton_ = nullptr;
    wxButton* cancelButton_ = nullptr;
};
