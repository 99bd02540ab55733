#pragma once

#include <string>
#include <wx/cmdline.h>

#include "lab/ratealarm.h"

// The --alarm option of the live commands: "A=1500", repeatable.
void DescribeAlarmOption(wxCmdLineParser& parser);
// Every --alarm given; throws UsageError for a level the rule refuses.
Lab::AlarmLevels AlarmLevels(const wxCmdLineParser& parser);
// A person or a script watching standard error (or the journal) learns of
// each alarm's start and end as it happens.
void ReportAlarm(const Lab::RateAlarm::Change& change, const std::string& time);
