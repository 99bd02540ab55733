// vemoctl get, set and show: the device's parameters through the device model.
#include <memory>
#include <wx/translation.h>

#include "commands.h"
#include "console.h"
#include "json.h"
#include "session/parameteraccess.h"
#include "devicelink.h"
#include "device/vemo/box.h"

namespace {

// The device found and opened as the program does, without the live data:
// reading and writing parameters needs none.
void OpenForParameters(DeviceSession& session, const GlobalOptions& options) {
    // Live::Off opens the device without starting its live data.
    OpenSession(session, options.Settings(), DeviceSession::Live::Off);
}

// The positional arguments in the order given; each command declares its parameter multiple, so
// these are all the names or assignments.
wxArrayString Arguments(const wxCmdLineParser& parser) {
    wxArrayString arguments;
    for (size_t i = 0; i < parser.GetParamCount(); ++i)
        arguments.push_back(parser.GetParam(i));
    return arguments;
}

wxString GetSummary() {
    return _("print parameters by their device names, e.g. DETVOLT BKGCHA");
}

void DescribeGet(wxCmdLineParser& parser) {
    parser.AddParam(_("NAME"), wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_MULTIPLE);
}

// One NAME=VALUE line per requested name, in the order asked, printed with the entry's own name.
// The text is gathered and written in one call after every name has been looked up.
int RunGet(const GlobalOptions& options, const wxCmdLineParser& parser) {
    DeviceSession session;
    OpenForParameters(session, options);
    const ParameterAccess access(session);
    wxString text;
    for (const wxString& name : Arguments(parser)) {
        const ParameterAccess::Entry entry = access.Get(name.utf8_string());
        text << wxString::FromUTF8(entry.name) << "=" << entry.value << "\n";
    }
    Console::Out(text);
    return kExitOk;
}

wxString SetSummary() {
    return _("change parameters, e.g. DETVOLT=710 BKGCHA=12.5, and store them in the device");
}

void DescribeSet(wxCmdLineParser& parser) {
    parser.AddParam(_("NAME=VALUE"), wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_MULTIPLE);
}

// Syntax is checked for every assignment before the device is opened. "DETVOLT=710" splits at the
// first '=' into DETVOLT and 710, and "A=B=C" gives name A and value "B=C". Both "=5" and
// "DETVOLT" are usage errors; "DETVOLT=" passes with an empty value.
int RunSet(const GlobalOptions& options, const wxCmdLineParser& parser) {
    const wxArrayString assignments = Arguments(parser);
    for (const wxString& assignment : assignments)
        if (!assignment.Contains("=") || assignment.StartsWith("="))
            throw UsageError(wxString::Format(_("Expected NAME=VALUE: %s"), assignment));
    DeviceSession session;
    OpenForParameters(session, options);
    ParameterAccess access(session);
    // Every value is checked before the first is sent.
    for (const wxString& assignment : assignments)
        access.Set(assignment.BeforeFirst('=').utf8_string(), assignment.AfterFirst('='));
    // The progress line covers Apply, the step that stores the values in the device.
    Console::Progress progress;
    progress.Say(_("Writing the parameters..."));
    access.Apply();
    return kExitOk;
}

wxString ShowSummary() {
    return _("print the system and operational parameters");
}

void DescribeShow(wxCmdLineParser& parser) {
    parser.AddSwitch("", "json", _("print them as JSON"));
}

// Indented two spaces to sit under the headings ShowText writes.
wxString EntriesText(const std::vector<ParameterAccess::Entry>& entries) {
    wxString text;
    for (const ParameterAccess::Entry& entry : entries)
        text << "  " << wxString::FromUTF8(entry.name) << "=" << entry.value << "\n";
    return text;
}

// The text's size grows past 1 only once the opening brace has a member after it, so a comma goes
// before every member but the first. Text entries are quoted by JsonString; other values go in
// unquoted as they stand.
wxString EntriesJson(const std::vector<ParameterAccess::Entry>& entries) {
    wxString text = "{";
    for (const ParameterAccess::Entry& entry : entries) {
        if (text.size() > 1)
            text << ", ";
        text << JsonString(wxString::FromUTF8(entry.name)) << ": "
             << (entry.text ? JsonString(entry.value) : entry.value);
    }
    return text + "}";
}

wxString ShowText(const DeviceSession& session, const ParameterAccess& access) {
    const Vemo::SystemParameters& system = session.SystemParameters();
    wxString text;
    text << _("Device: ") << system.description << "\n"
         << _("Detector: ") << system.detectorDescription << "\n"
         << _("System parameters:") << "\n"
         << EntriesText(access.SystemEntries()) << _("Operational parameters, channel A:") << "\n"
         << EntriesText(access.ChannelEntries(0)) << _("Operational parameters, channel B:") << "\n"
         << EntriesText(access.ChannelEntries(1));
    return text;
}

// Channel 0 is written under "A" and channel 1 under "B", the same order ShowText uses.
wxString ShowJson(const DeviceSession& session, const ParameterAccess& access) {
    const Vemo::SystemParameters& system = session.SystemParameters();
    wxString text;
    text << "{\"device\": {\"description\": " << JsonString(system.description)
         << ", \"detector\": " << JsonString(system.detectorDescription)
         << wxString::Format(", \"firmwareVersion\": %d, \"serialNumber\": %d, \"detectorType\": %d},\n",
                             session.FirmwareVersion(), session.Device()->GetSerialNumber(), system.detectorType)
         << " \"system\": " << EntriesJson(access.SystemEntries()) << ",\n"
         << " \"operational\": {\"A\": " << EntriesJson(access.ChannelEntries(0))
         << ", \"B\": " << EntriesJson(access.ChannelEntries(1)) << "}}\n";
    return text;
}

int RunShow(const GlobalOptions& options, const wxCmdLineParser& parser) {
    DeviceSession session;
    OpenForParameters(session, options);
    const ParameterAccess access(session);
    Console::Out(parser.Found("json") ? ShowJson(session, access) : ShowText(session, access));
    return kExitOk;
}

}  // namespace

// Each command is built once on first use and then returned by reference; the name is what is
// typed after vemoctl.
const Command& GetCommand() {
    static const Command command{"get", GetSummary, DescribeGet, RunGet};
    return command;
}

const Command& SetCommand() {
    static const Command command{"set", SetSummary, DescribeSet, RunSet};
    return command;
}

const Command& ShowCommand() {
    static const Command command{"show", ShowSummary, DescribeShow, RunShow};
    return command;
}
