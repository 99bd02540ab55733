#pragma once

#include <cstdint>
#include <string>

#include "device/teskdeviceactualdata.h"

namespace Vemo {

// Status word bits that mean something to the program.
namespace StatusBit {
constexpr int32_t kFpgaInterfaceError = 0x0020;
constexpr int32_t kWatchdogAlert = 0x0040;
constexpr int32_t kDacNotReady = 0x0080;
constexpr int32_t kDetectorError = 0x0100;
constexpr int32_t kParametersDamaged = 0x8000;
}  // namespace StatusBit

// One decoded live-data record. With "SR" 10 the counts cover 0.1 s.
class ActualData : public TeskDevice::ActualData {
public:
    ~ActualData() override;

    double V = 0.0;    // supply, V / 10
    double T = 0.0;    // temperatures, T... / 10
    double T2 = 0.0;
    double T3 = 0.0;
    double T4 = 0.0;
    int32_t digitalInputs = 0;  // DIN
    uint32_t countA = 0;        // CNTA
    uint32_t countB = 0;        // CNTB
    uint32_t countI1 = 0;       // CNTI1
    uint32_t countI2 = 0;       // CNTI2
    uint32_t pileUpCount = 0;   // CNTPLUP
    uint32_t overflowCount = 0; // CNTOVFLW
    uint32_t noiseCount = 0;    // CNTNOISE
    double liveTime = 0.0;      // seconds, LIVETIME in ticks of 120 MHz
    double realTime = 0.0;      // seconds, REALTIME in ticks of 120 MHz
};

// Decodes "@NAME=VALUE;NAME=VALUE;..." into record. Unknown names and items
// without "=" are skipped; items not present leave their fields alone; a later
// item overwrites an earlier one. A known item whose value is not a number
// throws std::invalid_argument "invalid stoi argument", one beyond 32 bits
// std::out_of_range "stoi argument out of range".
void DecodeActualDataLine(const std::string& line, ActualData& record);

}  // namespace Vemo
