/*
 * Edits the caller's system parameters through validators. The port, DHCP, voltage, integral level
 * and dead time are bound straight to the caller's struct, while the IP address and netmask go
 * through wxString working copies that TransferDataFromWindow writes back. Validate first runs the
 * field validators, then checks both addresses against the system field table. The detector kind
 * decides whether the voltage and integral rows are shown and bound.
 */
#include "dialogs/vemosystemparametersdlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>

#include "device/vemo/detectorkind.h"
#include "device/vemo/systemfields.h"
#include "device/vemo/systemparameters.h"
#include "validators/limitvalidators.h"

namespace {

// No firmware release has moved a system field's limit.
constexpr int32_t kAnyVersion = 0;

// Looks up the named system field and returns its limit by reference, because the limit validators
// take it that way.
const FieldLimit& LimitOf(const char* name) {
    return *Vemo::SystemFieldNamed(name).limit;
}

}  // namespace

// The addresses go through the C library's locale conversion in both directions, here and in
// TransferDataFromWindow, so their bytes round-trip unchanged.
VemoSystemParametersDlg::VemoSystemParametersDlg(wxWindow* parent, Vemo::SystemParameters* parameters,
                                                 int detectorType)
    : VemoSystemParametersDlgGUI(parent, _("Vemo System Parameters")),
      parameters_(parameters),
      ipAddressText_(wxString(parameters->ipAddress.c_str(), wxConvLibc)),
      netmaskText_(wxString(parameters->netmask.c_str(), wxConvLibc)) {
    // The fields sit inside group boxes.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    // The generic validators edit the member strings rather than the parameters, because the
    // parameters hold std::string.
    ipAddress_->SetValidator(wxGenericValidator(&ipAddressText_));
    netmask_->SetValidator(wxGenericValidator(&netmaskText_));
    ipPort_->SetValidator(WholeValidator(LimitOf("IPPORT"), kAnyVersion, &parameters->ipPort));
    dhcp_->SetValidator(wxGenericValidator(&parameters->dhcp));
    const bool withVoltage = Vemo::DetectorKindOf(detectorType).highVoltage;
    voltageLabel_->Show(withVoltage);
    voltage_->Show(withVoltage);
    integralLevelLabel_->Show(withVoltage);
    integralLevel_->Show(withVoltage);
    // Hidden rows get no validator, so a transfer leaves highVoltage and integralLowerLevel at the
    // caller's values.
    if (withVoltage) {
        voltage_->SetValidator(RealValidator(LimitOf("DETVOLT"), kAnyVersion, &parameters->highVoltage));
        integralLevel_->SetValidator(WholeValidator(LimitOf("LLCHI"), kAnyVersion, &parameters->integralLowerLevel));
    }
    deadTime_->SetValidator(RealValidator(LimitOf("DEADTIME"), kAnyVersion, &parameters->deadTime));
    okButton_->SetDefault();
    // Fit runs after the Show calls so that the dialog shrinks when the voltage rows are hidden.
    Fit();
}

VemoSystemParametersDlg::~VemoSystemParametersDlg() = default;

bool VemoSystemParametersDlg::CheckAddress(wxTextCtrl* field, const char* name) {
    const wxString message = Vemo::CheckSystemValue(Vemo::SystemFieldNamed(name), kAnyVersion, field->GetValue());
    // An empty message from CheckSystemValue means the text is acceptable. Otherwise the offending
    // field takes focus before the message box appears.
    if (message.empty())
        return true;
    field->SetFocus();
    wxMessageBox(message, wxT("Message"), wxOK | wxCENTRE, this);
    return false;
}

bool VemoSystemParametersDlg::Validate() {
    if (!VemoSystemParametersDlgGUI::Validate())
        return false;
    // The && stops at the first failure, so a bad IP address is reported alone and the netmask is
    // only checked once the address passes.
    return CheckAddress(ipAddress_, "IP") && CheckAddress(netmask_, "NETMASK");
}

bool VemoSystemParametersDlg::TransferDataFromWindow() {
    if (!VemoSystemParametersDlgGUI::TransferDataFromWindow())
        return false;
    // This runs only after the base transfer has succeeded, so the working copies hold the
    // validated texts.
    parameters_->ipAddress = std::string(ipAddressText_.mb_str(wxConvLibc));
    parameters_->netmask = std::string(netmaskText_.mb_str(wxConvLibc));
    return true;
}
