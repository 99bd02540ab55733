// The device list of the simulator's USB tunnel, as its reply payload.
#include <string>
#include <vector>

#include "connect/usb/linux/usbtunnelbackend.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<Connection::USBTunnelBackend::Listed> devices;
    Connection::USBTunnelBackend::DecodeList(std::string(reinterpret_cast<const char*>(data), size), &devices);
    return 0;
}
