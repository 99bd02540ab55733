#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "connect/usbdeviceinfo.h"

namespace Connection {
class Conn;
}

// The USB devices the firmware update can talk to: every device of the
// vendor on its bulk interface (the application), then the two HID
// identities under which a device in its bootloader enumerates.
std::vector<USBDeviceInfo> FindUpdateDevices();

// Opens the entry the way its identity asks for: HID for the bootloader
// identities, bulk for the vendor's other products. Any other identity
// throws wruntime_error "No bootloader device found!".
std::unique_ptr<Connection::Conn> OpenUpdateDevice(const USBDeviceInfo& entry);

// The bootloader by its HID identities, in the order of the list; throws
// std::runtime_error "No bootloader device found!" when neither opens.
std::unique_ptr<Connection::Conn> OpenBootloader();
