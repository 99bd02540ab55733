/*
 * Writes QC history entries for background measurements and energy calibrations. The constructor
 * takes the device's part of the entry from the session once. Entry copies it and adds the end
 * time and the decision, then Background or Calibration adds the result and appends it to the
 * history at its default path.
 */
#include "procedures/qcrecord.h"

#include "lab/isotime.h"
#include "procedures/backgroundmeasurement.h"
#include "procedures/energycalibration.h"

QcRecorder::QcRecorder(const DeviceSession& session, Lab::QcEntry::Kind kind)
    : entry_(Lab::NewQcEntry(session, kind)) {}

Lab::QcEntry QcRecorder::Entry(bool accepted, const wxString& reason) const {
    Lab::QcEntry entry = entry_;
    entry.time = Lab::IsoLocalTimeNow();  // the end of the procedure
    // Any reason marks the result as not stored or applied, so the entry is recorded as not
    // accepted even when the user accepted it.
    entry.accepted = accepted && reason.empty();
    entry.reason = reason.utf8_string();
    return entry;
}

void QcRecorder::Background(const BackgroundResult& result, bool accepted, const wxString& notStoredReason) const {
    Lab::QcEntry entry = Entry(accepted, notStoredReason);
    entry.background.aCps = result.rate[0];
    entry.background.bCps = result.rate[1];
    entry.background.aPercent = result.uncertainty[0];
    entry.background.bPercent = result.uncertainty[1];
    entry.background.seconds = result.seconds;
    // Each write opens the history at its default path anew; a failure to write propagates to the
    // caller.
    Lab::QcHistory(Lab::QcHistory::DefaultPath()).Append(entry);
}

void QcRecorder::Calibration(const CalibrationResult& result, bool accepted, const wxString& notAppliedReason) const {
    Lab::QcEntry entry = Entry(accepted, notAppliedReason);
    entry.calibration.energyKev = result.energy;
    entry.calibration.previousV = result.previousVoltage;
    entry.calibration.optimumV = result.optimum;
    // Every scan point is written, not only the centroid range; the centroid indices are not
    // recorded.
    for (const ScanPoint& point : result.points)
        entry.calibration.scan.push_back(Lab::ScanPoint{point.voltage, point.counts});
    Lab::QcHistory(Lab::QcHistory::DefaultPath()).Append(entry);
}

void RecordBackground(const DeviceSession& session, const BackgroundResult& result, bool accepted,
                      const wxString& notStoredReason) {
    QcRecorder(session, Lab::QcEntry::Kind::Background).Background(result, accepted, notStoredReason);
}

void RecordCalibration(const DeviceSession& session, const CalibrationResult& result, bool accepted) {
    // No reason is passed, so accepted is recorded exactly as given.
    QcRecorder(session, Lab::QcEntry::Kind::Calibration).Calibration(result, accepted);
}
