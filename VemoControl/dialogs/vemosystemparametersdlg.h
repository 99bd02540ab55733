#pragma once

#include "dialogs/vemosystemparametersdlggui.h"

namespace Vemo {
class SystemParameters;
}

// Edits the caller's copy of the system parameters. A cancelled dialog
// leaves the copy untouched; on OK it holds the edited values.
class VemoSystemParametersDlg : public VemoSystemParametersDlgGUI {
public:
    // parameters must outlive the dialog. Detector type 3 has no high
    // voltage and no integral channel to set: those rows are hidden and
    // their values pass through.
    VemoSystemParametersDlg(wxWindow* parent, Vemo::SystemParameters* parameters, int detectorType);
    ~VemoSystemParametersDlg() override;

    bool Validate() override;
    bool TransferDataFromWindow() override;

private:
    bool CheckAddress(wxTextCtrl* field, const char* name);

    Vemo::SystemParameters* parameters_;
    wxString ipAddressText_;  // the address fields' working copies
    wxString netmaskText_;
};
