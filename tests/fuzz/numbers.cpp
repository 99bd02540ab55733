// Number conversions of device values: integers at the start of an answer,
// the polynomial correction text, and the scaling of values to the device.
#include <cstring>
#include <stdexcept>

#include "teskprotocol/devicetext.h"
#include "device/scaling.h"
#include "device/vemo/systemparameters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int32_t value = 0;
    ParseLeadingInt(text, &value);
    try {
        StoiOrThrow(text);
    } catch (const std::exception&) {
    }
    try {
        Vemo::ParsePolynomialCorrection(text);
    } catch (const std::exception&) {
    }
    DeviceTextForLog(text);
    if (size >= sizeof(double)) {
        double field = 0;
        std::memcpy(&field, data, sizeof field);
        for (const double scale : {1.0, Scale::kHighVoltage, Scale::kDeadTime, Scale::kBackground, Scale::kEnergyScale}) {
            try {
                ScaleToDevice(field, scale);
            } catch (const std::out_of_range&) {
            }
        }
    }
    return 0;
}
