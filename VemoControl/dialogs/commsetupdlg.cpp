/*
 * Ties the communication setup layout to a CommSettings object that the caller owns.
 * TransferDataToWindow copies the host and the connection kind into the controls. Validate rejects
 * TCP/IP with an empty host. TransferDataFromWindow writes back only after the base class has
 * accepted. Detect! runs the network discovery and puts the picked address into the host field.
 */
#include "dialogs/commsetupdlg.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "connect/commsettings.h"
#include "dialogs/discoverip.h"

namespace Connection {

CommSetupDlg::CommSetupDlg(wxWindow* parent, CommSettings* settings)
    : CommSetupDlgGUI(parent, _("Communication Setup"), wxSize(338, 173)), settings_(settings) {
    okButton_->SetDefault();
    Fit();
    CentreOnParent(wxBOTH);
    Bind(wxEVT_BUTTON, &CommSetupDlg::OnDetect, this, ID_DETECT);
}

CommSetupDlg::~CommSetupDlg() = default;

bool CommSetupDlg::TransferDataToWindow() {
    if (!CommSetupDlgGUI::TransferDataToWindow())
        return false;
    host_->ChangeValue(settings_->host);
    (settings_->useTCP ? tcp_ : usb_)->SetValue(true);
    return true;
}

bool CommSetupDlg::Validate() {
    if (!CommSetupDlgGUI::Validate())
        return false;
    // Anything else in the field is the user's business: a name that does
    // not resolve shows up in the device search.
    if (!tcp_->GetValue() || !host_->GetValue().empty())
        return true;
    wxMessageBox(_("Please enter a host name"), _("Bad communcation setup"), wxOK | wxCENTRE);
    host_->SetFocus();
    return false;
}

bool CommSetupDlg::TransferDataFromWindow() {
    if (!CommSetupDlgGUI::TransferDataFromWindow())
        return false;
    settings_->useTCP = tcp_->GetValue();
    // With USB chosen, the stored host is kept as it was, so it shows again when the dialog next
    // opens.
    if (settings_->useTCP)
        settings_->host = host_->GetValue();
    return true;
}

void CommSetupDlg::OnDetect(wxCommandEvent&) {
    const wxString address = DiscoverIP(this, settings_->deviceTypeName);
    // Empty means nothing was found or the user cancelled, and the fields stay as they were.
    if (address.empty())
        return;
    host_->ChangeValue(address);
    tcp_->SetValue(true);
}

}  // namespace Connection
