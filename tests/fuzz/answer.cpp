// The check of an answer line against its command: first line the command,
// second the answer.
#include <stdexcept>

#include "fuzzinput.h"
#include "teskprotocol/teskprotocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> lines = FuzzLines(data, size);
    try {
        const std::string value = TeskProtocol::ValueOfAnswer(lines[0], lines.size() > 1 ? lines[1] : std::string());
        if (value.size() > size)
            __builtin_trap();  // a value cannot be longer than the answer it came from
    } catch (const std::exception&) {
    }
    return 0;
}
