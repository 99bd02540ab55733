#pragma once

#include <cstdint>
#include <string>

// What a device says about itself before any protocol thread exists:
// "?DEV", "?VER" and "?SN". A field whose answer could not be read keeps its
// initial value.
struct DeviceInfo {
    std::string type;          // "VEMO" for the application, "BOOTLOADER" for the bootloader
    int32_t serialNumber = 0;  // 0 for a bootloader, which has none
    int32_t version = 0;       // firmware version x 100 (123 means 1.23)
};
