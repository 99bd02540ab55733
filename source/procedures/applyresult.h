#pragma once

#include <wx/string.h>

#include "session/devicewrite.h"

class DeviceSession;
class QcRecorder;
struct BackgroundResult;
struct CalibrationResult;

// What accepting a procedure's result sends, the same from both front ends.
// Each is one change of the device (DeviceSession::WriteSettings): a device
// error puts back what was sent and goes on to the caller as WriteFailed,
// saying what the device holds.

// The rates as the channels' backgrounds, with the other channel values as
// the device has them, then "SAVE" 2 and 4. A rate above what the device
// takes as background is refused (wruntime_error) before anything is sent.
void StoreBackground(DeviceSession& session, const BackgroundResult& result);
// The optimum as the detector voltage, then "SAVE" 2 and 4.
void ApplyCalibration(DeviceSession& session, const CalibrationResult& result);

// How a completed procedure ended once the user chose: stored (or not
// wanted), or the reason an accepted result is not in the device; and
// whether its QC entry could be written.
struct Conclusion {
    wxString failure;         // empty when what the user chose is what the device holds
    wxString historyFailure;  // empty when the QC entry was written
    WriteReport failedWrite;  // a write that failed part way: what became of each step
};

// The user's choice carried out: an accepted result stored (or applied),
// then the QC entry written in any case, with the reason when the accepted
// result could not be stored, the device having gone included.
Conclusion ConcludeBackground(DeviceSession& session, const QcRecorder& recorder, const BackgroundResult& result,
                              bool accepted);
Conclusion ConcludeCalibration(DeviceSession& session, const QcRecorder& recorder, const CalibrationResult& result,
                               bool accepted);
