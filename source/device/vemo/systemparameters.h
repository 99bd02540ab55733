#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "device/teskdeviceparameters.h"

namespace Vemo {

// The Vemo's full system parameter set, in the units the program shows. The
// device names, scale factors and firmware-version gates of each field are
// in systemfields.h. Defaults are what the model assumes for fields that a
// device's firmware does not have.
class SystemParameters : public TeskDevice::Parameters {
public:
    ~SystemParameters() override;

    double highVoltage = 0.0;             // V            DETVOLT (tenths of a volt)
    int32_t detectorGain = 0;             //              DETGAIN
    int32_t mGain = 512;                  //              MGAIN
    int32_t gain = 512;                   //              GAIN
    int32_t trigger = 0;                  //              TRIGGER (detector type 4 only)
    double deadTime = 0.0;                // microseconds DEADTIME (nanoseconds)
    double energyScale = 0.5;             //              ESCALE (millionths)
    int32_t integralLowerLevel = 5;       // keV          LLCHI
    int32_t integralLowerLevel2 = 5;      // keV          LLCHI2
    int32_t baseline = 200;               //              BASELINE
    int32_t backgroundA = 0;              // raw          BKGCHA (written with the channel settings)
    int32_t backgroundB = 0;              // raw          BKGCHB
    int32_t smoothingA = 1;               //              SMOOTHCHA
    int32_t smoothingB = 1;               //              SMOOTHCHB
    int32_t analogOutputA = 0;            // raw          ANOUTCHA
    int32_t analogOutputB = 0;            // raw          ANOUTCHB
    int32_t analogOutputOffset1 = 0;      //              ANOUTOFFSET1
    int32_t analogOutputOffset2 = 0;      //              ANOUTOFFSET2
    int32_t detectorType = 0;             // 0 = unknown, 1 to 4   DETTYPE
    int32_t detectorId = 0;               //              DETID
    std::array<double, 4> polynomialCorrection{{0.0, 1.0, 0.0, 0.0}};  // POLYCORR
    int32_t pileUpThreshold = 10;         //              PTTHRESH
};

// POLYCORR's answer: four decimal numbers separated by commas or blanks.
// Throws std::runtime_error "polynomial coefficient read error".
std::array<double, 4> ParsePolynomialCorrection(const std::string& text);

}  // namespace Vemo
