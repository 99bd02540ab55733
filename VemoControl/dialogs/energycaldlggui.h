#pragma once

#include <wx/dialog.h>

class wxButton;
class wxChoice;
class wxTextCtrl;

// Layout of the calibration isotope dialog: the isotope, its energy, OK/Cancel.
class EnergyCalDlgGUI : public wxDialog {
public:
    enum { ID_ISOTOPE = 2024 };

    EnergyCalDlgGUI(wxWindow* parent, const wxString& title);

protected:
    wxChoice* isotopeChoice_ = nullptr;
    wxTextCtrl* energyText_ = nullptr;
    wxButton* okButton_ = nullptr;
    wxButton* cancelButton_ = nullptr;
};
