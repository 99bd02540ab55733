// MainFrame's device search: the part of the main window that finds the
// device and builds the device object.
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/utils.h>

#include "app/appbase.h"
#include "connect/commsettings.h"
#include "mainframe/mainframe.h"
#include "mainframe/searchvemoproc.h"
#include "teskprotocol/vemo/box.h"
#include "util/log.h"

namespace {

// The device listens on this port whatever the settings file says.
constexpr int kVemoTcpPort = 4010;
constexpr uint16_t kVemoUsbVendor = 0x3A71;
constexpr uint16_t kVemoUsbProduct = 0x000B;
// The device accepts a new connection only a while after the probe's closed.
constexpr unsigned long kReconnectPauseMs = 500;

CommSettings LoadSearchSettings(wxConfigBase& config) {
    CommSettings settings;
    settings.Load(config, wxT("/CommSetup/"));
    settings.port = kVemoTcpPort;
    if (settings.host.empty())
        settings.useTCP = false;
    settings.vendorId = kVemoUsbVendor;
    settings.productId = kVemoUsbProduct;
    settings.deviceTypeName = "Vemo";
    return settings;
}

}  // namespace

void MainFrame::InitDevices() {
    std::unique_ptr<wxFileConfig> config = OpenConfigFile(GetConfigFilePath());
    const CommSettings settings = LoadSearchSettings(*config);
    if (!device_) {
        SearchVemoProc search(settings);
        const wxString message =
            _("Searching device...") + wxT("\n") + _("This process may need some seconds.");
        if (RunBackgroundTask(this, search, message))
            ConnectDevice(settings);
        else
            ShowDisconnected();
        Layout();
        Refresh();
    }
    UpdateWindowUI();
}

void MainFrame::ConnectDevice(const CommSettings& settings) {
    wxMilliSleep(kReconnectPauseMs);
    try {
        DropDevice();
        device_ = std::make_unique<Vemo::Box>(settings.CreateConnection());
        device_->ReadFirmwareVersion();
        device_->SetDiag(1);
        device_->SetSR(10);
        RefreshDeviceState();
        VEMO_LOG("mainframe", "MainFrame::InitDevices")("Detector found: %s",
                                                        device_->GetDetectorDescription());
    } catch (...) {
        DropDevice();
        ShowDisconnected();
        throw;
    }
    ShowConnected();
}
