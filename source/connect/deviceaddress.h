#pragma once

#include <cstdint>

// Where a Vemo application is found: the TCP port it listens on whatever the
// settings say, and its USB identity.
namespace Vemo {

constexpr int kTcpPort = 4010;
constexpr uint16_t kUsbVendorId = 0x3A71;
constexpr uint16_t kUsbProductId = 0x000B;

}  // namespace Vemo

namespace Vemo {

// The USB HID identities the device's bootloader may enumerate with.
struct UsbId {
    uint16_t vendorId;
    uint16_t productId;
};
constexpr UsbId kBootloaderIds[] = {{0x3A71, 0x0007}, {0x04D8, 0xE3A9}};

}  // namespace Vemo
