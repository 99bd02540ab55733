#pragma once

class DeviceSession;
struct BackgroundResult;
struct CalibrationResult;

// What accepting a procedure's result sends, the same from both front ends.
// A device error goes on to the caller.

// The rates as the channels' backgrounds, with the other channel values as
// the device has them, then "SAVE" 2 and 4. A rate above what the device
// takes as background is refused (wruntime_error) before anything is sent.
void StoreBackground(DeviceSession& session, const BackgroundResult& result);
// The optimum as the detector voltage, then "SAVE" 2 and 4.
void ApplyCalibration(DeviceSession& session, const CalibrationResult& result);
