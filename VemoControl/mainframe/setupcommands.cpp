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

// A USB setup leaves the TCP entries of an earlier save in the file; the
// dialog shows that host again, so that going back to TCP/IP needs no
// retyping and keeps the port.
CommSettings LoadSetup(wxConfigBase& config) {
    CommSettings settings;
    settings.Load(config, kCommSetupPath);
    if (!settings.useTCP) {
        const wxString path(kCommSetupPath);
        config.Read(path + "TCPHost", &settings.host);
        config.Read(path + "TCPPort", &settings.port);
    }
    return settings;
}

}  // namespace

void MainFrame::BindSetupCommands() {
    Bind(wxEVT_MENU, &MainFrame::OnCommSetup, this, ID_COMM_SETUP);
    Bind(wxEVT_BUTTON, &MainFrame::OnCommSetup, this, ID_COMM_SETUP);
}

void MainFrame::OnCommSetup(wxCommandEvent&) {
    std::unique_ptr<wxFileConfig> config = OpenConfigFile(GetConfigFilePath());
    CommSettings settings = LoadSetup(*config);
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
