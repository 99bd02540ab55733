// vemoctl params save FILE / params load FILE: the program's parameter files.
#include <memory>
#include <wx/translation.h>

#include "commands.h"
#include "console.h"
#include "params/parameterfile.h"
#include "device/vemo/box.h"

namespace {

std::unique_ptr<Vemo::Box> OpenBox(const GlobalOptions& options) {
    return std::make_unique<Vemo::Box>(options.Settings().CreateConnection());
}

wxString Summary() {
    return _("save the operational parameters to a parameter file, or load one into the device");
}

void Describe(wxCmdLineParser& parser) {
    parser.AddParam(_("save|load"), wxCMD_LINE_VAL_STRING);
    parser.AddParam(_("FILE"), wxCMD_LINE_VAL_STRING);
}

int Save(const GlobalOptions& options, const wxString& path) {
    Console::Progress progress;
    progress.Say(_("Reading the parameters..."));
    std::unique_ptr<Vemo::Box> box = OpenBox(options);
    const OpParameters parameters = box->ReadOpParameters();
    progress.Clear();
    ParameterFile::Save(path, parameters);
    return kExitOk;
}

int Load(const GlobalOptions& options, const wxString& path) {
    // The whole file is accepted before the device is even opened, so a
    // rejected file leaves the device untouched.
    const OpParameters parameters = ParameterFile::Load(path);
    Console::Progress progress;
    progress.Say(_("Writing the parameters..."));
    OpenBox(options)->WriteOpParameters(parameters);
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
