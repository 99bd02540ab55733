/*
 * Builds the device search's connection settings from the stored communication setup, writes the
 * message for a search that found nothing, and runs the search's probe.
 */
#include "session/searchvemoproc.h"

#include <wx/fileconf.h>
#include <wx/translation.h>

#include "connect/deviceaddress.h"
#include "teskprotocol/teskprotocol.h"
#include "util/rootfolder.h"

CommSettings LoadSearchSettings(wxConfigBase& config) {
    CommSettings settings;
    settings.Load(config, wxT("/CommSetup/"));
    // The port and USB ids are overwritten after Load, so the file's values for them are ignored.
    // useTCP is cleared only when no host is stored; otherwise the stored choice stands.
    settings.port = Vemo::kTcpPort;
    if (settings.host.empty())
        settings.useTCP = false;
    settings.vendorId = Vemo::kUsbVendorId;
    settings.productId = Vemo::kUsbProductId;
    settings.deviceTypeName = "Vemo";
    return settings;
}

CommSettings ReadSearchSettings() {
    const std::unique_ptr<wxFileConfig> config = OpenConfigFile(GetConfigFilePath());
    return LoadSearchSettings(*config);
}

wxString NoDeviceAnsweredText(const CommSettings& settings) {
    const wxString where = settings.useTCP ? wxString::Format(_("No Vemo device answered at %s."), settings.host)
                                           : wxString(_("No Vemo device answered on USB."));
    return where + "\n" + _("Please check the power, the cable and the communication setup.");
}

bool SearchVemoProc::operator()() {
    // The connection lives only for this call: the unique_ptr releases it when CheckVersion
    // returns or throws, and that check's result is the probe's answer.
    std::unique_ptr<Connection::Conn> connection = settings_.CreateConnection();
    return TeskProtocol::CheckVersion(*connection);
}
