#pragma once

#include <cstdint>
#include <wx/string.h>

// One attached USB device as the HID and the bulk enumerations report it.
struct USBDeviceInfo {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    wxString productName;
    wxString serialNumber;
    wxString devicePath;  // opens the device again (USBHIDConn / WinUSBConn path constructor)
};
