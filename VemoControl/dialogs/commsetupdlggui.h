#pragma once

#include <wx/dialog.h>

class wxButton;
class wxRadioButton;
class wxTextCtrl;

// Layout of the communication setup: TCP/IP to a host, or USB. The host
// field carries the window name "host" for tests and accessibility tools.
class CommSetupDlgGUI : public wxDialog {
public:
    enum { ID_TCP = 10001, ID_DETECT = 10002, ID_USB = 10003 };

    CommSetupDlgGUI(wxWindow* parent, const wxString& title, const wxSize& size);

protected:
    wxRadioButton* tcp_ = nullptr;
    wxTextCtrl* host_ = nullptr;
    wxButton* detect_ = nullptr;
    wxRadioButton* usb_ = nullptr;
    wxButton* okButton_ = nullptr;
    wxButton* cancelButton_ = nullptr;

private:
    wxSizer* CreateHostRow();
};
