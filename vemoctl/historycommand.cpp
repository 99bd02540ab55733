// vemoctl history: the lab's QC history, newest first, as the program's
// "QC History..." window lists it.
#include <wx/translation.h>

#include "commands.h"
#include "console.h"
#include "lab/csvrecord.h"
#include "lab/qchistory.h"

namespace {

wxString HistorySummary() {
    return _("the completed background measurements and calibrations, newest first");
}

void DescribeHistory(wxCmdLineParser& parser) {
    parser.AddSwitch("", "json", _("one JSON array of the entries"));
}

wxString ResultText(const Lab::QcEntry& entry) {
    if (entry.kind == Lab::QcEntry::Kind::Background) {
        const Lab::BackgroundResult& r = entry.background;
        return wxString::Format(_("A %s cps (%s %%), B %s cps (%s %%), %s s"), Lab::Fixed(r.aCps, 2),
                                Lab::Fixed(r.aPercent, 1), Lab::Fixed(r.bCps, 2), Lab::Fixed(r.bPercent, 1),
                                Lab::Fixed(r.seconds, 0));
    }
    const Lab::CalibrationResult& r = entry.calibration;
    return wxString::Format(_("%s keV: %s V -> %s V"), Lab::Fixed(r.energyKev, 1), Lab::Fixed(r.previousV, 1),
                            Lab::Fixed(r.optimumV, 1));
}

wxString EntryLine(const Lab::QcEntry& entry) {
    const wxString kind =
        entry.kind == Lab::QcEntry::Kind::Background ? _("Background") : _("Calibration");
    return wxString::Format("%s  %-12s %-12s SN %ld  %s  %s\n", entry.time, kind,
                            entry.accepted ? _("accepted") : _("not accepted"), entry.serial,
                            wxString::FromUTF8(entry.detector), ResultText(entry));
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
