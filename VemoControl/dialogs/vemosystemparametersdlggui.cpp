/*
 * Builds the system parameters dialog's layout: a TCP group with address, mask, port and the DHCP
 * box, then a system group with voltage, dead time and integral level, then OK/Cancel. AddRow puts
 * each label and text field side by side in a two-column flexible grid. The control pointers are
 * stored in protected members so that the derived dialog can attach validators and hide rows.
 * Every control is parented to its group's static box rather than to the dialog.
 */
#include "dialogs/vemosystemparametersdlggui.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "dialogs/dialogbuttons.h"

namespace {

wxFlexGridSizer* NewGrid() {
    // The arguments are 3 rows, 2 columns, a 3 px vertical gap and a 5 px horizontal gap.
    auto* grid = new wxFlexGridSizer(3, 2, 3, 5);
    // Column 1 holds the text fields, so only the fields stretch when the dialog widens and the
    // labels keep their width.
    grid->AddGrowableCol(1);
    return grid;
}

}  // namespace

VemoSystemParametersDlgGUI::VemoSystemParametersDlgGUI(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(CreateTcpBox(), 0, wxALL | wxEXPAND, 5);
    // There is no top border here because the TCP box's bottom border of 5 already separates the
    // two groups.
    sizer->Add(CreateSystemBox(), 0, wxLEFT | wxRIGHT | wxEXPAND, 5);
    sizer->Add(CreateOkCancelButtons(this, okButton_, cancelButton_), 0, wxALL | wxEXPAND, 5);
    SetSizerAndFit(sizer);
}

// Adds the label and then the field, filling one grid row. It returns the field and hands the
// label back through labelControl. The name becomes the field's window name.
wxTextCtrl* VemoSystemParametersDlgGUI::AddRow(wxWindow* box, wxFlexGridSizer* grid, const wxString& label,
                                               const char* name, wxStaticText*& labelControl) {
    labelControl = new wxStaticText(box, wxID_ANY, label);
    auto* field = new wxTextCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, name);
    grid->Add(labelControl, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    grid->Add(field, 0, wxEXPAND);
    return field;
}

wxSizer* VemoSystemParametersDlgGUI::CreateTcpBox() {
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("TCP Parameters"));
    wxWindow* parent = box->GetStaticBox();
    wxFlexGridSizer* grid = NewGrid();
    ipAddress_ = AddRow(parent, grid, _("IP Address:"), "ipAddress", ipAddressLabel_);
    netmask_ = AddRow(parent, grid, _("Subnet mask:"), "netmask", netmaskLabel_);
    ipPort_ = AddRow(parent, grid, _("IP Port:"), "ipPort", ipPortLabel_);
    box->Add(grid, 0, wxALL | wxEXPAND, 5);
    // The DHCP box sits below the grid, outside the label/field columns.
    dhcp_ = new wxCheckBox(parent, wxID_ANY, _("Use DHCP to get IP address"), wxDefaultPosition, wxDefaultSize,
                           0, wxDefaultValidator, "dhcp");
    box->Add(dhcp_, 0, wxALL, 5);
    return box;
}

wxSizer* VemoSystemParametersDlgGUI::CreateSystemBox() {
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("System Parameters"));
    wxWindow* parent = box->GetStaticBox();
    wxFlexGridSizer* grid = NewGrid();
    voltage_ = AddRow(parent, grid, _("Detector Voltage [V]:"), "voltage", voltageLabel_);
    deadTime_ = AddRow(parent, grid, _(L"Dead time [\u00b5s]:"), "deadTime", deadTimeLabel_);
    integralLevel_ = AddRow(parent, grid, _("LL Integral Channel [keV]:"), "integralLevel", integralLevelLabel_);
    box->Add(grid, 0, wxALL | wxEXPAND, 5);
    return box;
}
