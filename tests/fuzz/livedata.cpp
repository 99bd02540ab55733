// Live-data lines as the device sends them after "@".
#include <stdexcept>

#include "device/vemo/actualdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vemo::ActualData record;
    try {
        Vemo::DecodeActualDataLine(std::string(reinterpret_cast<const char*>(data), size), record);
    } catch (const std::invalid_argument&) {
    } catch (const std::out_of_range&) {
    }
    return 0;
}
