// Firmware files as a user may pick them: any bytes. The reader must end in
// one of its errors or with a range inside the image, never read outside it.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "firmwareupdate/hexmanager.h"

namespace {

const std::string& ScratchFile() {
    static const std::string path = "/tmp/vemo-fuzz-hex-" + std::to_string(getpid());
    return path;
}

void CheckRange(HexManager& hex) {
    uint32_t start = 0, length = 0;
    hex.BuildImage(start, length);
    if (start < HexManager::kImageBase || start + length > HexManager::kImageBase + HexManager::kImageSize)
        std::abort();
}

// The programming pass: every line is read whole into its buffer.
void ReadAllLines(HexManager& hex) {
    hex.Rewind();
    char line[HexManager::kLineBufferSize];
    while (!hex.AtEnd())
        hex.ReadLine(line, sizeof line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(ScratchFile().c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    try {
        HexManager hex(ScratchFile());
        ReadAllLines(hex);
        CheckRange(hex);
    } catch (const std::exception&) {
    }
    std::remove(ScratchFile().c_str());
    return 0;
}
