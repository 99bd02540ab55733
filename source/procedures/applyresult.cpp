#include "procedures/applyresult.h"

#include "procedures/backgroundmeasurement.h"
#include "procedures/energycalibration.h"
#include "session/devicesession.h"
#include "util/log.h"

void StoreBackground(DeviceSession& session, const BackgroundResult& result) {
    session.WriteBackground(result.rate[0], result.rate[1]);
}

void ApplyCalibration(DeviceSession& session, const CalibrationResult& result) {
    session.SetHighVoltage(result.optimum);
    session.SaveSettings();
    // Logged under the command's name: log readers look for it there.
    VEMO_LOG("energycal", "MainFrame::OnEnergyCalibration")("New HV applied to detector");
}
