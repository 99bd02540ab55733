#pragma once

class DeviceSession;
struct BackgroundResult;
struct CalibrationResult;

// Every completed background measurement and energy calibration, accepted or
// not, goes into the lab's QC history (<root>/QC/history.jsonl) for the
// session's device. Both front ends call these where a procedure's result is
// decided. Throws wruntime_error when the history cannot be written.
void RecordBackground(const DeviceSession& session, const BackgroundResult& result, bool accepted);
void RecordCalibration(const DeviceSession& session, const CalibrationResult& result, bool accepted);
