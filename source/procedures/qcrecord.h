#pragma once

#include <wx/string.h>

#include "lab/qchistory.h"

class DeviceSession;
struct BackgroundResult;
struct CalibrationResult;

// Every completed background measurement and energy calibration, accepted or
// not, goes into the lab's QC history (<root>/QC/history.jsonl) for the
// device it ran on. The recorder takes the device's identity when the
// procedure starts, so that the entry is written even when the device has
// gone by the time the user decides. Writing throws wruntime_error when the
// history cannot be written.
//
// A result the user accepted but that could not be stored (a rate above what
// the device takes, a device error, the device gone) is recorded as not
// accepted, with the reason the user was shown.
class QcRecorder {
public:
    // Throws without a device.
    QcRecorder(const DeviceSession& session, Lab::QcEntry::Kind kind);

    void Background(const BackgroundResult& result, bool accepted, const wxString& notStoredReason = wxString()) const;
    void Calibration(const CalibrationResult& result, bool accepted,
                     const wxString& notAppliedReason = wxString()) const;

private:
    Lab::QcEntry Entry(bool accepted, const wxString& reason) const;

    Lab::QcEntry entry_;
};

// The same for a procedure whose device is still there.
void RecordBackground(const DeviceSession& session, const BackgroundResult& result, bool accepted,
                      const wxString& notStoredReason = wxString());
void RecordCalibration(const DeviceSession& session, const CalibrationResult& result, bool accepted);
