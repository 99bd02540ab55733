// The main window's communication setup command: the setup dialog over the
// settings file, then a new device search with what was confirmed.
#include <memory>
#include <wx/fileconf.h>

#include "connect/commsettings.h"
#include "dialogs/commsetupdlg.h"
#include "mainframe/mainframe.h"
#include "util/rootfolder.h"

namespace {

constexpr const wchar_t* kCommSetupPath = L"/CommSetup/";

}  // namespace

void MainFrame::BindSetupCommands() {
    Bind(wxEVT_MENU, &MainFrame::OnCommSetup, this, ID_COMM_SETUP);
    Bind(wxEVT_BUTTON, &MainFrame::OnCommSetup, this, ID_COMM_SETUP);
}

void MainFrame::OnCommSetup(wxCommandEvent&) {
    std::unique_ptr<wxFileConfig> config = OpenConfigFile(GetConfigFilePath());
    CommSettings settings;
    settings.Load(*config, kCommSetupPath);
    Connection::CommSetupDlg dialog(this, &settings);
    // A cancelled dialog closes the file untouched.
    if (dialog.ShowModal() != wxID_OK)
        return;
    settings.Save(*config, kCommSetupPath);
    config.reset();  // written here, before the search reads it
    if (session_.IsConnected()) {
        DropDevice();
        ShowDisconnected();
    }
    InitDevices();
}
