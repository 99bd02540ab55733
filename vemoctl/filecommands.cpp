// vemoctl params save FILE / params load FILE: the program's parameter files.
#include <wx/translation.h>

#include "commands.h"
#include "console.h"
#include "params/parameterfile.h"
#include "devicelink.h"

namespace {

// Found and opened as the program does, so the head's rules (the order of
// the levels, the outputs) hold exactly as in the main window.
void OpenForParameters(DeviceSession& session, const GlobalOptions& options) {
    OpenSession(session, options.Settings(), DeviceSession::Live::Off);
}

wxString Summary() {
    return _("save the operational parameters to a parameter file, or load one into the device");
}

void Describe(wxCmdLineParser& parser) {
    parser.AddParam(_("save|load"), wxCMD_LINE_VAL_STRING);
    parser.AddParam(_("FILE"), wxCMD_LINE_VAL_STRING);
}

int Save(const GlobalOptions& options, const wxString& path) {
    DeviceSession session;
    OpenForParameters(session, options);
    ParameterFile::Save(path, session.ChannelParameters());
    return kExitOk;
}

int Load(const GlobalOptions& options, const wxString& path) {
    // The whole file is accepted before the device is even opened, so a
    // rejected file leaves the device untouched.
    const OpParameters parameters = ParameterFile::Load(path);
    DeviceSession session;
    OpenForParameters(session, options);
    Console::Progress progress;
    progress.Say(_("Writing the parameters..."));
    session.WriteChannelParameters(parameters);
    return kExitOk;
}

int Run(const GlobalOptions& options, const wxCmdLineParser& parser) {
    const wxString action = parser.GetParam(0);
    if (action == "save")
        return Save(options, parser.GetParam(1));
    if (action == "load")
        return Load(options, parser.GetParam(1));
    throw UsageError(wxString::Format(_("Expected save or load: %s"), action));
}

}  // namespace

const Command& ParamsCommand() {
    static const Command command{"params", Summary, Describe, Run};
    return command;
}
