#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Firmware files for tests, made and checked with srecord (srec_cat), an
// implementation of Intel HEX independent of the program's.

// One Intel HEX record's digits without the colon, checksum included.
std::string HexRecord(uint16_t offset, uint8_t type, const std::vector<uint8_t>& data);

// Output of a shell command; empty when it cannot run.
std::string Shell(const std::string& command);
bool HaveSrecord();
void WriteRandom(const std::string& path, size_t bytes, unsigned seed);

// CRC-16/XMODEM that srec_cat computes over [start, start + length) of the
// application flash image of hexFile: physical (0x1D...) and cached (0x9D...)
// records both land in the window 0x9D006000..0x9D040000, 0xFF where the file
// has no data. 0x10000 when srec_cat gives no answer.
unsigned SrecordCrc(const std::string& hexFile, uint32_t start, uint32_t length);

// A firmware file of the whole application window (7,424 records of 32 random
// data bytes at the physical addresses), made by srec_cat; returns its path.
std::string MakeFullWindowHex(const std::string& folder, unsigned seed);
