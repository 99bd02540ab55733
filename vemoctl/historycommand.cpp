// vemoctl history: the lab's QC history, newest first, as the program's
// "QC History..." window lists it.
#include <wx/translation.h>

#include "commands.h"
#include "console.h"
#include "lab/qcentrytext.h"

namespace {

wxString HistorySummary() {
    return _("the completed background measurements and calibrations, newest first");
}

void DescribeHistory(wxCmdLineParser& parser) {
    parser.AddSwitch("", "json", _("one JSON array of the entries"));
}

// A result that was accepted but not stored says why, on its own line.
wxString EntryLine(const Lab::QcEntry& entry) {
    wxString line = wxString::Format("%s  %-12s %-12s SN %ld  %s  %s\n", entry.time, Lab::KindText(entry),
                                     entry.accepted ? _("accepted") : _("not accepted"), entry.serial,
                                     wxString::FromUTF8(entry.detector), Lab::ResultText(entry));
    if (!entry.reason.empty())
        line += "    " + wxString::FromUTF8(entry.reason).BeforeFirst('\n') + "\n";
    return line;
}

int RunHistory(const GlobalOptions&, const wxCmdLineParser& parser) {
    const std::vector<Lab::QcEntry> entries = Lab::QcHistory(Lab::QcHistory::DefaultPath()).ReadNewestFirst();
    if (parser.Found("json"))
        return Console::Out(wxString::FromUTF8(Lab::ToJsonArray(entries))) ? kExitOk : kExitDeviceError;
    for (const Lab::QcEntry& entry : entries)
        if (!Console::Out(EntryLine(entry)))
            break;
    return kExitOk;
}

}  // namespace

const Command& HistoryCommand() {
    static const Command command{"history", HistorySummary, DescribeHistory, RunHistory};
    return command;
}
