/*
 * Declares the CalibrationDevice that works through a live DeviceSession, as the program uses it
 * outside tests.
 */
#pragma once

#include "procedures/energycalibration.h"

class DeviceSession;

// The calibration's device operations through the session's writes.
class SessionCalibrationDevice : public CalibrationDevice {
public:
    explicit SessionCalibrationDevice(DeviceSession& session) : session_(session) {}

    double HighVoltage() override;
    void ReadWindow(int32_t& lower, int32_t& upper) override;
    void SetWindow(int32_t lower, int32_t upper) override;
    void SetHighVoltage(double volts) override;
    bool Available() const override;

private:
    // Held by reference, so the session must outlive this object.
    DeviceSession& session_;
};
