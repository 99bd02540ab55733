#pragma once

#include <cstdint>
#include <wx/string.h>

class HexManager;

// What an update programs and then asks the device to confirm: the range of
// the application flash the file fills and the CRC-16 over it.
struct FirmwareImage {
    uint32_t start = 0;
    uint32_t length = 0;
    uint16_t crc = 0;
};

// Reads the whole file as the bootloader will take it (every record's
// digits, byte count, checksum and address) and builds the image, so that a
// file that cannot succeed fails before the device is touched: the first
// "!PRG" the bootloader refuses would find the flash already erased.
//
// Throws wruntime_error "Error loading HEX file" for a damaged record (the
// cause and its line are logged), and FirmwareImageEmptyText() for a file
// that holds nothing for the application flash (an end-of-file record
// alone, or only boot flash and configuration words): programming it would
// leave the device without firmware.
FirmwareImage CheckFirmwareImage(HexManager& hex);
// The same for a file by its path, with the opening and line checks of
// HexManager first.
FirmwareImage CheckFirmwareFile(const wxString& path);

wxString FirmwareImageEmptyText();
