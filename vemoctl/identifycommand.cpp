// vemoctl identify: who answers, and with which firmware and detector head.
#include <wx/translation.h>

#include "commands.h"
#include "console.h"
#include "session/identify.h"
#include "teskprotocol/devicetext.h"

namespace {

wxString Summary() {
    return _("device type, firmware version, serial number, bootloader mode, detector");
}

// identify takes no options or parameters of its own, so nothing is added to the parser.
void Describe(wxCmdLineParser&) {}

int Run(const GlobalOptions& options, const wxCmdLineParser&) {
    Console::Progress progress;
    progress.Say(_("Identifying device..."));
    const DeviceIdentity identity = IdentifyDevice(options.Settings());
    // The progress line is erased before the result is written, so a terminal does not show it
    // beside the output.
    progress.Clear();
    wxString text;
    // A version of 123 prints as 1.23 and 105 as 1.05, since the part after the point is padded to
    // two digits.
    text << _("Device type: ") << FromDeviceText(identity.type) << "\n"
         << _("Firmware version: ") << wxString::Format("%d.%02d", identity.version / 100, identity.version % 100)
         << "\n"
         << _("Serial number: ") << identity.serialNumber << "\n"
         << _("Bootloader mode: ") << (identity.bootloader ? _("yes") : _("no")) << "\n";
    if (!identity.bootloader)
        text << _("Detector: ") << identity.detector << "\n";
    Console::Out(text);
    return kExitOk;
}

}  // namespace

const Command& IdentifyCommand() {
    static const Command command{"identify", Summary, Describe, Run};
    return command;
}
