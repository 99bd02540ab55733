// vemoctl discover: the devices that answer the network discovery on the
// local networks, one a line.
#include <algorithm>
#include <vector>
#include <wx/translation.h>

#include "commands.h"
#include "console.h"
#include "discoverip/discoverip.h"
#include "json.h"
#include "util/terminaltext.h"

namespace {

constexpr const char* kDeviceTypeName = "Vemo";

wxString Summary() {
    return _("find devices on the local networks: address, name, MAC address");
}

void Describe(wxCmdLineParser& parser) {
    parser.AddSwitch("", "json", _("print them as JSON"));
    parser.AddSwitch("", "all", _("list devices of every type, not only Vemo"));
}

// An empty field would shift the columns a reader splits at blanks; what the
// device sent must not act on the terminal.
wxString Column(const std::string& text) {
    const wxString shown = TerminalSafe(DiscoveryText(text));
    return shown.empty() ? wxString("-") : shown;
}

wxString ResultsText(const std::vector<DiscoverResult>& results) {
    size_t nameWidth = 0;
    for (const DiscoverResult& result : results)
        nameWidth = std::max(nameWidth, Column(result.name).length());
    wxString text;
    for (const DiscoverResult& result : results) {
        const wxString name = Column(result.name);
        text << wxString::Format("%-15s  ", DiscoveryAddressText(result.address)) << name
             << wxString(' ', nameWidth - name.length() + 2) << Column(result.mac) << "\n";
    }
    return text;
}

wxString ResultsJson(const std::vector<DiscoverResult>& results) {
    wxString text = "[";
    for (const DiscoverResult& result : results) {
        if (text.size() > 1)
            text << ",\n ";
        text << "{\"address\": " << JsonString(DiscoveryAddressText(result.address))
             << ", \"name\": " << JsonString(DiscoveryText(result.name))
             << ", \"mac\": " << JsonString(DiscoveryText(result.mac)) << "}";
    }
    return text + "]\n";
}

int Run(const GlobalOptions&, const wxCmdLineParser& parser) {
    Console::Progress progress;
    progress.Say(_("Searching the local networks..."));
    // Ctrl-C ends the search with what has answered so far.
    std::vector<DiscoveryFailure> failures;
    const std::vector<DiscoverResult> results = DiscoverDevices(
        parser.Found("all") ? "" : kDeviceTypeName, [] { return Console::StopRequested(); }, &failures);
    progress.Clear();
    // The other adapters' answers are shown; the reader learns where the
    // search could not look.
    for (const DiscoveryFailure& failure : failures)
        Console::Err(wxString::Format(_("The search on %s failed: %s"), DiscoveryAddressText(failure.address),
                                      failure.message) +
                     "\n");
    const bool json = parser.Found("json");
    if (json || !results.empty())
        Console::Out(json ? ResultsJson(results) : ResultsText(results));
    if (!results.empty())
        return kExitOk;
    Console::Err(NoDeviceFoundText() + "\n");
    return kExitDeviceError;
}

}  // namespace

const Command& DiscoverCommand() {
    static const Command command{"discover", Summary, Describe, Run};
    return command;
}
