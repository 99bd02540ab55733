// vemoctl report: the configuration report the desktop program prints, as
// plain text.
#include <wx/translation.h>

#include "commands.h"
#include "console.h"
#include "devicelink.h"
#include "device/vemo/box.h"
#include "device/vemo/detectorkind.h"
#include "report/configurationreport.h"
#include "session/devicesession.h"

namespace {

wxString Summary() {
    return _("print the configuration report: identity, network, detector and channel settings");
}

void Describe(wxCmdLineParser&) {}

// The channels as the main window holds them: a head that drives both
// outputs directly has both on, whatever the device's flags say.
OpParameters ShownChannels(const DeviceSession& session) {
    OpParameters channels = session.ChannelParameters();
    if (Vemo::DetectorKindOf(session.DetectorType()).curves == Vemo::StripCurves::Both)
        channels[0].enable = channels[1].enable = true;
    return channels;
}

int Run(const GlobalOptions& options, const wxCmdLineParser&) {
    DeviceSession session;
    OpenSession(session, options.Settings());
    const Vemo::SystemParameters& system = *session.Device()->GetSystemParameters();
    const std::unique_ptr<Report::Document> report =
        Report::BuildConfigurationReport(system, ShownChannels(session), system.detectorDescription);
    session.Drop();
    Console::Out(Report::PlainText(*report));
    return kExitOk;
}

}  // namespace

const Command& ReportCommand() {
    static const Command command{"report", Summary, Describe, Run};
    return command;
}
