#pragma once

#include <cstdint>
#include <string>
#include <wx/string.h>

struct CommSettings;

// Who answers at a connection: the application or its bootloader, with the
// firmware's version and serial number and, for the application, the fitted
// detector head.
struct DeviceIdentity {
    std::string type;          // "VEMO" or "BOOTLOADER"
    int32_t version = 0;       // x 100; the application's from the FPGA query
    int32_t serialNumber = 0;  // 0 for a bootloader
    bool bootloader = false;
    wxString detector;         // empty for a bootloader or an unknown head
};

// Identifies the device on one connection made from the settings (the
// application leaves it as the device object's closing leaves it). Over USB,
// when no application is there, the bootloader's HID identities are tried.
// Throws the transport's errors, and wruntime_error when the device does not
// identify itself as a Vemo.
DeviceIdentity IdentifyDevice(const CommSettings& settings);
