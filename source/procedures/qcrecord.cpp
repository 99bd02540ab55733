#include "procedures/qcrecord.h"

#include "lab/qchistory.h"
#include "procedures/backgroundmeasurement.h"
#include "procedures/energycalibration.h"

void RecordBackground(const DeviceSession& session, const BackgroundResult& result, bool accepted,
                      const wxString& notStoredReason) {
    Lab::QcEntry entry = Lab::NewQcEntry(session, Lab::QcEntry::Kind::Background);
    entry.accepted = accepted && notStoredReason.empty();
    entry.reason = notStoredReason.utf8_string();
    entry.background.aCps = result.rate[0];
    entry.background.bCps = result.rate[1];
    entry.background.aPercent = result.uncertainty[0];
    entry.background.bPercent = result.uncertainty[1];
    entry.background.seconds = result.seconds;
    Lab::QcHistory(Lab::QcHistory::DefaultPath()).Append(entry);
}

void RecordCalibration(const DeviceSession& session, const CalibrationResult& result, bool accepted) {
    Lab::QcEntry entry = Lab::NewQcEntry(session, Lab::QcEntry::Kind::Calibration);
    entry.accepted = accepted;
    entry.calibration.energyKev = result.energy;
    entry.calibration.previousV = result.previousVoltage;
    entry.calibration.optimumV = result.optimum;
    for (const ScanPoint& point : result.points)
        entry.calibration.scan.push_back(Lab::ScanPoint{point.voltage, point.counts});
    Lab::QcHistory(Lab::QcHistory::DefaultPath()).Append(entry);
}
