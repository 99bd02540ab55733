// The decoding of a discovery answer datagram, whatever its length: the
// fuzzer's buffer has exactly the input's size, so a read past the datagram
// is reported by the sanitizers.
#include <cstddef>
#include <cstdint>

#include "discoverip/discoveranswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const DiscoveryAnswer answer = DecodeDiscoveryAnswer(bytes, size);
    const bool fieldForm = size > 0 && data[0] == 0x02;
    // Nothing read can be longer than the datagram; a field-form MAC is
    // always the six bytes written out.
    if (answer.name.size() > size)
        __builtin_trap();
    if (fieldForm ? !(answer.mac.empty() || answer.mac.size() == 17) : answer.mac.size() > size)
        __builtin_trap();
    ReadDiscoveryDatagram(0, bytes, size, "Vemo");
    return 0;
}
