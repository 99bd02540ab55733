/*
 * Forwards each calibration device operation to the matching session call. The high voltage comes
 * from the session's held system parameters, and availability is the session's connection state.
 */
#include "procedures/sessioncalibrationdevice.h"

#include "device/vemo/systemparameters.h"
#include "session/devicesession.h"

double SessionCalibrationDevice::HighVoltage() {
    return session_.SystemParameters().highVoltage;
}

void SessionCalibrationDevice::ReadWindow(int32_t& lower, int32_t& upper) {
    session_.ReadEnergyWindowA(lower, upper);
}

void SessionCalibrationDevice::SetWindow(int32_t lower, int32_t upper) {
    session_.SetEnergyWindowA(lower, upper);
}

void SessionCalibrationDevice::SetHighVoltage(double volts) {
    session_.SetHighVoltage(volts);
}

bool SessionCalibrationDevice::Available() const {
    return session_.IsConnected();
}
