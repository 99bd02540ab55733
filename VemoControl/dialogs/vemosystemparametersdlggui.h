#pragma once

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxFlexGridSizer;
class wxStaticText;
class wxTextCtrl;

// Layout of the system parameters dialog: the network settings and the
// detector settings, each in its group box. The fields carry window names
// ("ipAddress", "voltage", ...) for tests and accessibility tools.
class VemoSystemParametersDlgGUI : public wxDialog {
public:
    VemoSystemParametersDlgGUI(wxWindow* parent, const wxString& title);

protected:
    wxStaticText* ipAddressLabel_ = nullptr;
    wxTextCtrl* ipAddress_ = nullptr;
    wxStaticText* netmaskLabel_ = nullptr;
    wxTextCtrl* netmask_ = nullptr;
    wxStaticText* ipPortLabel_ = nullptr;
    wxTextCtrl* ipPort_ = nullptr;
    wxCheckBox* dhcp_ = nullptr;
    wxStaticText* voltageLabel_ = nullptr;
    wxTextCtrl* voltage_ = nullptr;
    wxStaticText* deadTimeLabel_ = nullptr;
    wxTextCtrl* deadTime_ = nullptr;
    wxStaticText* integralLevelLabel_ = nullptr;
    wxTextCtrl* integralLevel_ = nullptr;
    wxButton* okButton_ = nullptr;
    wxButton* cancelButton_ = nullptr;

private:
    wxSizer* CreateTcpBox();
    wxSizer* CreateSystemBox();
    wxTextCtrl* AddRow(wxWindow* box, wxFlexGridSizer* grid, const wxString& label, const char* name,
                       wxStaticText*& labelControl);
};
