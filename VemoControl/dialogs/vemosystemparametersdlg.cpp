#include "dialogs/vemosystemparametersdlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>

#include "dialogs/ipv4check.h"
#include "device/vemo/systemparameters.h"
#include "validators/doublevalidator.h"
#include "validators/numericvalidator.h"

namespace {

// A prep probe has neither a high voltage nor an integral channel.
constexpr int kTypeWithoutVoltage = 3;

}  // namespace

VemoSystemParametersDlg::VemoSystemParametersDlg(wxWindow* parent, Vemo::SystemParameters* parameters,
                                                 int detectorType)
    : VemoSystemParametersDlgGUI(parent, _("Vemo System Parameters")),
      parameters_(parameters),
      ipAddressText_(wxString(parameters->ipAddress.c_str(), wxConvLibc)),
      netmaskText_(wxString(parameters->netmask.c_str(), wxConvLibc)) {
    // The fields sit inside group boxes.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    ipAddress_->SetValidator(wxGenericValidator(&ipAddressText_));
    netmask_->SetValidator(wxGenericValidator(&netmaskText_));
    ipPort_->SetValidator(NumericValidator<int>(1, 65535, &parameters->ipPort));
    dhcp_->SetValidator(wxGenericValidator(&parameters->dhcp));
    const bool withVoltage = detectorType != kTypeWithoutVoltage;
    voltageLabel_->Show(withVoltage);
    voltage_->Show(withVoltage);
    integralLevelLabel_->Show(withVoltage);
    integralLevel_->Show(withVoltage);
    if (withVoltage) {
        voltage_->SetValidator(DoubleValidator(0, 1200.0, &parameters->highVoltage, L"%1.1lf"));
        integralLevel_->SetValidator(NumericValidator<int>(5, 2000, &parameters->integralLowerLevel));
    }
    deadTime_->SetValidator(DoubleValidator(0, 100.0, &parameters->deadTime, L"%1.3lf"));
    okButton_->SetDefault();
    Fit();
}

VemoSystemParametersDlg::~VemoSystemParametersDlg() = default;

bool VemoSystemParametersDlg::CheckAddress(wxTextCtrl* field) {
    if (IsIPv4Address(field->GetValue()))
        return true;
    field->SetFocus();
    wxMessageBox(_("Invalid IP address\n\nPlease enter an address in the form bbb.bbb.bbb.bbb, where bbb must be "
                   "in range 0..255"),
                 wxT("Message"), wxOK | wxCENTRE, this);
    return false;
}

bool VemoSystemParametersDlg::Validate() {
    if (!VemoSystemParametersDlgGUI::Validate())
        return false;
    return CheckAddress(ipAddress_) && CheckAddress(netmask_);
}

bool VemoSystemParametersDlg::TransferDataFromWindow() {
    if (!VemoSystemParametersDlgGUI::TransferDataFromWindow())
        return false;
    parameters_->ipAddress = std::string(ipAddressText_.mb_str(wxConvLibc));
    parameters_->netmask = std::string(netmaskText_.mb_str(wxConvLibc));
    return true;
}
