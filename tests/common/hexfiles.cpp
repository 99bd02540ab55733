/*
 * Builds and checks firmware test files with srec_cat, run through Shell, which returns a
 * command's output. HexRecord lays out length, offset high then low, type and data, then appends a
 * checksum that brings the byte sum to zero modulo 256. SrecordCrc merges physical and cached
 * records into one window, fills the gaps with 0xFF and reads the CRC back from a hex dump.
 * MakeFullWindowHex writes a random image of the window's size, 0x3A000 bytes.
 */
#include "hexfiles.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

std::string HexRecord(uint16_t offset, uint8_t type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(data.size()), static_cast<uint8_t>(offset >> 8),
                                  static_cast<uint8_t>(offset), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (uint8_t b : bytes)
        sum = static_cast<uint8_t>(sum + b);
    // Example: data {0x01} at offset 0x0010 with type 0 gives the bytes 01 00 10 00 01, which sum
    // to 0x12, so the checksum is 0xEE and the record reads 0100100001EE.
    bytes.push_back(static_cast<uint8_t>(-sum));
    std::string out;
    char hex[3];
    for (uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        out += hex;
    }
    return out;
}

std::string Shell(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, p))
        out += buffer;
    pclose(p);
    return out;
}

bool HaveSrecord() {
    return !Shell("command -v srec_cat").empty();
}

void WriteRandom(const std::string& path, size_t bytes, unsigned seed) {
    std::mt19937 rng(seed);
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < bytes; ++i)
        out.put(static_cast<char>(rng()));
}

unsigned SrecordCrc(const std::string& hexFile, uint32_t start, uint32_t length) {
    const uint32_t end = start + length;
    char filters[300];
    std::snprintf(filters, sizeof filters,
                  " -intel -crop 0x9D006000 0x9D040000 ')' -fill 0xFF 0x%X 0x%X -crop 0x%X 0x%X"
                  " -crc16-b-e 0x%X -xmodem -crop 0x%X 0x%X -o - -hex-dump",
                  start, end, start, end, end, end, end + 2);
    const std::string in = "'" + hexFile + "'";
    const std::string dump = Shell("srec_cat '(' " + in + " -intel -crop 0x1D006000 0x1D040000 -offset 0x80000000 " +
                                   in + filters + " 2>/dev/null");
    const size_t colon = dump.find(':');
    if (colon == std::string::npos)
        return 0x10000;
    std::istringstream bytes(dump.substr(colon + 1, dump.find('#') - colon - 1));
    unsigned hi = 0, lo = 0;
    bytes >> std::hex >> hi >> lo;
    // The text between the colon and '#' holds the two bytes; hi then lo rebuild the big-endian
    // value. 0x10000, beyond any 16-bit CRC, marks a missing answer.
    return bytes ? hi << 8 | lo : 0x10000;
}

std::string MakeFullWindowHex(const std::string& folder, unsigned seed) {
    const std::string bin = folder + "/window.bin";
    const std::string hex = folder + "/window.hex";
    WriteRandom(bin, 0x3A000, seed);
    Shell("srec_cat '" + bin + "' -binary -offset 0x1D006000 -o '" + hex + "' -intel");
    return hex;
}
