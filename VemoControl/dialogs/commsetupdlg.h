#pragma once

#include "dialogs/commsetupdlggui.h"

struct CommSettings;

namespace Connection {

// Edits the caller's communication settings: TCP/IP with a host, or USB.
// "Detect!" fills the host from the network discovery. A cancelled dialog
// leaves the settings untouched; on OK they hold the choice.
class CommSetupDlg : public CommSetupDlgGUI {
public:
    // settings must outlive the dialog.
    CommSetupDlg(wxWindow* parent, CommSettings* settings);
    ~CommSetupDlg() override;

    bool Validate() override;
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    void OnDetect(wxCommandEvent& event);

    CommSettings* settings_;
};

}  // namespace Connection
