/*
 * Adds the repeatable --alarm option to a wxCmdLineParser, collects every occurrence into one
 * Lab::AlarmLevels, and writes each alarm start or end to standard error through Console::Err.
 * DescribeAlarmOption must be applied before parsing; AlarmLevels reads the parsed arguments
 * afterwards.
 */
#include "alarmoptions.h"

#include <wx/translation.h>

#include "cli.h"
#include "console.h"

void DescribeAlarmOption(wxCmdLineParser& parser) {
    parser.AddOption("", "alarm", _("alarm level of a channel in cps, e.g. A=1500 (repeatable)"));
}

Lab::AlarmLevels AlarmLevels(const wxCmdLineParser& parser) {
    Lab::AlarmLevels levels;
    // Every --alarm given, not only the last one Found() would return.
    for (const wxCmdLineArg& arg : parser.GetArguments()) {
        if (arg.GetKind() != wxCMD_LINE_OPTION || arg.GetLongName() != "alarm")
            continue;
        // All values go into the same levels object. The first value ParseAlarmLevel refuses ends
        // the loop with a UsageError that names that value.
        if (!Lab::ParseAlarmLevel(arg.GetStrVal(), levels))
            throw UsageError(wxString::Format(_("Invalid alarm level: %s"), arg.GetStrVal()));
    }
    return levels;
}

void ReportAlarm(const Lab::RateAlarm::Change& change, const std::string& time) {
    // Channel 0 prints as A, and any other index prints as B.
    const wxString channel = change.channel == 0 ? "A" : "B";
    const wxString text = change.started ? _("Alarm on channel %s at %s: %.1f cps") :
                                           _("Alarm on channel %s ended at %s: %.1f cps");
    Console::Err(wxString::Format(text, channel, wxString::FromUTF8(time), change.rate) + "\n");
}
