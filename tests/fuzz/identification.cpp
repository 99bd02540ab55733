// The identification's answers: one line each for "?DEV", "?VER" and "?SN".
#include "fuzzinput.h"
#include "teskprotocol/teskprotocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> lines = FuzzLines(data, size);
    size_t next = 0;
    DeviceInfo info;
    TeskProtocol::ReadDeviceInfo(
        [&](const std::string&) { return next < lines.size() ? lines[next++] : std::string(); }, info);
    return 0;
}
