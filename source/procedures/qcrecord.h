#pragma once

#include <wx/string.h>

class DeviceSession;
struct BackgroundResult;
struct CalibrationResult;

// Every completed background measurement and energy calibration, accepted or
// not, goes into the lab's QC history (<root>/QC/history.jsonl) for the
// session's device. Both front ends call these where a procedure's result is
// decided. Throws wruntime_error when the history cannot be written.
//
// A result the user accepted but that could not be stored (a rate above what
// the device takes, a device error) is recorded as not accepted, with the
// reason the user was shown.
void RecordBackground(const DeviceSession& session, const BackgroundResult& result, bool accepted,
                      const wxString& notStoredReason = wxString());
void RecordCalibration(const DeviceSession& session, const CalibrationResult& result, bool accepted);
