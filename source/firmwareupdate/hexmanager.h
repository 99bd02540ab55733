#pragma once

#include <cstdint>
#include <cstdio>
#include <wx/string.h>

#include "util/noncopyable.h"

// A device firmware file in the Intel HEX text format. The constructor checks
// the line structure before anything reaches the device; ReadLine hands the
// records out for programming; BuildImage builds the memory image of the
// device's application flash that the file describes and gives the CRC-16
// over the programmed range, as the bootloader computes it over its flash.
//
// The image buffer is one for the whole program (one update at a time, which
// the modal update dialog and the command line guarantee).
class HexManager : private noncopyable {
public:
    static constexpr uint32_t kImageBase = 0x9D006000;  // start of the application flash
    static constexpr uint32_t kImageSize = 0x3A000;     // the window ends before 0x9D040000
    static constexpr uint32_t kAddressMapping = 0x80000000;  // physical 0x1D.. and cached 0x9D.. alike
    static constexpr uint32_t kSkipFrom = 0x9FC00000;   // boot flash, configuration words
    static constexpr int kMaxRecordBytes = 37;          // count, address, type, 32 data bytes, checksum
    static constexpr int kMaxRecordChars = 1 + 2 * kMaxRecordBytes;  // 75 before the line end
    // A record line whole: its characters, a CR LF line end and the NUL.
    static constexpr int kLineBufferSize = kMaxRecordChars + 3;

    // Opens and checks the file's line structure; throws wruntime_error
    // "Error opening HEX file" (also for a folder or anything else that is not
    // a plain file) or "Error loading HEX file" (the cause is logged).
    explicit HexManager(const wxString& path);
    ~HexManager();

    void Rewind();
    // One line into buffer (at most size - 1 characters). 0 at the end of the
    // file and for an empty line; else the length with the line end, which
    // is a single line feed also where the file has CR LF. A line that does
    // not begin with ':' throws "Invalid data in HEX file".
    uint16_t ReadLine(char* buffer, int size);
    // True once every line has been read: tells an empty line from the end.
    bool AtEnd();
    // Stream position and the file's length, for a progress value.
    long Position() const;
    long FileLength() const { return fileLength_; }
    // Record lines (empty lines not counted), for "record n of N".
    int RecordCount() const { return recordCount_; }
    // The line ReadLine read last, counted from 1 since the last rewind (empty
    // lines included), so that an error can name where the file is damaged.
    int LineNumber() const { return lineNumber_; }

    // Rebuilds the image from the whole file and returns the CRC of the
    // programmed range [start, start + length). A file without data in the
    // window gives start kImageBase, length 0 and CRC 0. Every record is
    // checked as the bootloader checks it: digits, byte count, checksum and
    // address (a record without data bytes included), and no two records may
    // give one byte different values (srec_cat's "multiple values"); the
    // first fault throws std::runtime_error, and LineNumber() then names its
    // line.
    uint16_t BuildImage(uint32_t& start, uint32_t& length);
    // The image of the last BuildImage, kImageSize bytes from kImageBase.
    static const uint8_t* Image();

    // The digit pairs after the colon of text as bytes (at most
    // kMaxRecordBytes); stops at a NUL or line feed.
    static int ParseHexRecord(const char* text, uint8_t* bytes);
    static int HexDigitValue(char c);
    // CRC-16/XMODEM, a nibble at a time.
    static uint16_t ComputeCrc16(const uint8_t* data, size_t length);

private:
    void Validate();
    void PlaceRecord(const uint8_t* record, uint32_t extendedOffset, uint32_t& lowest, uint32_t& highestEnd);

    FILE* file_ = nullptr;
    long fileLength_ = 0;
    int recordCount_ = 0;
    int lineNumber_ = 0;
};
