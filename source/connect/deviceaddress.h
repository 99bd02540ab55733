#pragma once

#include <cstdint>

// Where a Vemo application is found: the TCP port it listens on whatever the
// settings say, and its USB identity.
namespace Vemo {

constexpr int kTcpPort = 4010;
constexpr uint16_t kUsbVendorId = 0x3A71;
constexpr uint16_t kUsbProductId = 0x000B;

}  // namespace Vemo
