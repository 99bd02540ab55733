#include "firmwareupdate/hexmanager.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>
#include <wx/filefn.h>
#include <wx/translation.h>

#include "util/exceptiontext.h"
#include "util/log.h"
#include "util/wruntimeerror.h"

namespace {

constexpr int kMinRecordChars = 11;  // ":" + count, address, type, checksum, with the line end
constexpr int kValidationBufferSize = 255;
constexpr int kRecordHeaderBytes = 4;  // count, two address bytes, type
constexpr uint8_t kTypeData = 0x00;

// How a record type sets the extended offset: value of its first two data
// bytes times the factor; every type not listed (end of file, start
// addresses, unknown ones) clears it.
struct OffsetRecord {
    uint8_t type;
    uint32_t factor;
};
constexpr OffsetRecord kOffsetRecords[] = {
    {0x02, 16},     // extended segment address
    {0x04, 65536},  // extended linear address
};

std::vector<uint8_t>& ImageBuffer() {
    static std::vector<uint8_t> image(HexManager::kImageSize, 0xFF);
    return image;
}

// Which image bytes a record of the file has given a value, so that a file
// giving one byte two different values is found: flash can only clear bits,
// so the device would hold neither value and fail the verification.
std::vector<bool>& WrittenBytes() {
    static std::vector<bool> written(HexManager::kImageSize, false);
    return written;
}

// The value is taken from the data bytes the count names; a record with
// fewer than two clears the offset like any other record type.
uint32_t NewExtendedOffset(const uint8_t* record) {
    for (const OffsetRecord& r : kOffsetRecords)
        if (record[3] == r.type && record[0] >= 2)
            return (uint32_t{record[4]} << 8 | record[5]) * r.factor;
    return 0;
}

// The record's count byte must name exactly the bytes the line carries
// besides header and checksum, and all of them must add up to 0 (mod 256):
// the bootloader refuses any other record, and by then the flash is erased.
void CheckRecord(const uint8_t* record, int n) {
    if (n < kRecordHeaderBytes + 1 || record[0] > n - kRecordHeaderBytes - 1)
        throw std::runtime_error("HEX record shorter than its byte count");
    if (record[0] < n - kRecordHeaderBytes - 1)
        throw std::runtime_error("HEX record longer than its byte count");
    uint8_t sum = 0;
    for (int i = 0; i < n; ++i)
        sum = static_cast<uint8_t>(sum + record[i]);
    if (sum != 0)
        throw std::runtime_error("HEX record checksum error");
}

// fopen opens a folder for reading on Linux, and reading it then fails as if
// the file were empty.
bool IsPlainFile(FILE* file) {
    struct stat status {};
    return fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
}

// The device's range formula: not a rounding up to whole words, the bootloader
// checks exactly this range. Where it would reach past the window it ends at
// the window's end, so the CRC never reads beyond the image.
uint32_t RangeLength(uint32_t start, uint32_t highestEnd) {
    const uint32_t length = (highestEnd - start) + (highestEnd % 4);
    return std::min<uint32_t>(length, HexManager::kImageBase + HexManager::kImageSize - start);
}

}  // namespace

HexManager::HexManager(const wxString& path) {
    file_ = wxFopen(path, wxT("r"));  // the path as the system names files (UTF-16 on Windows)
    if (file_ && !IsPlainFile(file_)) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!file_)
        throw wruntime_error(_("Error opening HEX file"));
    try {
        Validate();
    } catch (...) {
        std::fclose(file_);
        file_ = nullptr;
        VEMO_LOG("firmwareupdate", "HexManager::HexManager")("%s", CurrentExceptionText("%s"));
        throw wruntime_error(_("Error loading HEX file"));
    }
}

HexManager::~HexManager() {
    if (file_)
        std::fclose(file_);
}

// Line structure only; digits, counts and addresses are checked by BuildImage.
void HexManager::Validate() {
    char line[kValidationBufferSize];
    while (!AtEnd()) {
        const uint16_t n = ReadLine(line, sizeof line);
        if (n == 0)
            continue;
        const bool complete = line[n - 1] == '\n' || AtEnd();
        const int chars = n - (line[n - 1] == '\n' ? 1 : 0);
        if (!complete || chars > kMaxRecordChars)
            throw std::runtime_error("Error in HEX file: record too large");
        if (n < kMinRecordChars)
            throw std::runtime_error("Error in HEX file: record too small");
        ++recordCount_;
    }
    if (std::ferror(file_))
        throw std::runtime_error("Error reading HEX file");
    fileLength_ = Position();
    Rewind();
}

void HexManager::Rewind() {
    std::rewind(file_);
    lineNumber_ = 0;
}

bool HexManager::AtEnd() {
    const int c = std::fgetc(file_);
    if (c == EOF)
        return true;
    std::ungetc(c, file_);
    return false;
}

long HexManager::Position() const {
    return std::ftell(file_);
}

// Reads as a text-mode stream on Windows does: a CR LF line end becomes one
// line feed, so a record is sent and counted alike for either kind of file.
uint16_t HexManager::ReadLine(char* buffer, int size) {
    if (!std::fgets(buffer, size, file_))
        return 0;
    ++lineNumber_;
    size_t n = std::strlen(buffer);
    if (n >= 2 && buffer[n - 2] == '\r' && buffer[n - 1] == '\n') {
        buffer[n - 2] = '\n';
        buffer[--n] = '\0';
    }
    if (n == 0 || buffer[0] == '\n' || (n == 1 && buffer[0] == '\r'))
        return 0;
    if (buffer[0] != ':')
        throw std::runtime_error("Invalid data in HEX file");
    return static_cast<uint16_t>(n);
}

int HexManager::HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    throw std::runtime_error("Invalid hex digit");
}

int HexManager::ParseHexRecord(const char* text, uint8_t* bytes) {
    int n = 0;
    for (const char* p = text + 1; *p != '\0' && *p != '\n'; p += 2) {
        if (p[1] == '\0')
            throw std::runtime_error("Unexpected end of HEX record!");
        const int value = HexDigitValue(p[0]) << 4 | HexDigitValue(p[1]);
        if (n == kMaxRecordBytes)
            throw std::runtime_error("HEX record too long!");
        bytes[n++] = static_cast<uint8_t>(value);
    }
    return n;
}

uint16_t HexManager::BuildImage(uint32_t& start, uint32_t& length) {
    std::vector<uint8_t>& image = ImageBuffer();
    std::fill(image.begin(), image.end(), 0xFF);
    std::fill(WrittenBytes().begin(), WrittenBytes().end(), false);
    Rewind();
    uint32_t lowest = 0xFFFFFFFF;
    uint32_t highestEnd = 0;
    uint32_t extendedOffset = 0;
    char line[kLineBufferSize];
    uint8_t record[kMaxRecordBytes];
    while (!AtEnd()) {
        if (ReadLine(line, sizeof line) == 0)
            continue;
        const int n = ParseHexRecord(line, record);
        CheckRecord(record, n);
        if (record[3] == kTypeData)
            PlaceRecord(record, extendedOffset, lowest, highestEnd);
        else
            extendedOffset = NewExtendedOffset(record);
    }
    if (lowest == 0xFFFFFFFF) {
        start = kImageBase;
        length = 0;
        return 0;
    }
    start = lowest & ~uint32_t{3};
    length = RangeLength(start, highestEnd);
    return ComputeCrc16(image.data() + (start - kImageBase), length);
}

// The bootloader judges a record's address whatever its length: one without
// data bytes is refused outside the window as any other is, so it is here.
// Inside it places nothing and does not widen the range.
void HexManager::PlaceRecord(const uint8_t* record, uint32_t extendedOffset, uint32_t& lowest,
                             uint32_t& highestEnd) {
    const uint32_t count = record[0];
    const uint32_t address = ((uint32_t{record[1]} << 8 | record[2]) + extendedOffset) | kAddressMapping;
    if (address >= kSkipFrom)
        return;
    if (address < kImageBase || uint64_t{address} + count > uint64_t{kImageBase} + kImageSize)
        throw std::runtime_error("Address in HEX file is outside valid address range");
    if (count == 0)
        return;
    uint8_t* image = ImageBuffer().data() + (address - kImageBase);
    std::vector<bool>& written = WrittenBytes();
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = address - kImageBase + i;
        if (written[at] && image[i] != record[kRecordHeaderBytes + i])
            throw std::runtime_error(wxString::Format("HEX file gives the address 0x%08X two different values",
                                                      address + i)
                                         .ToStdString());
        written[at] = true;
        image[i] = record[kRecordHeaderBytes + i];
    }
    highestEnd = std::max(highestEnd, address + count);
    lowest = std::min(lowest, address);
}

const uint8_t* HexManager::Image() {
    return ImageBuffer().data();
}

uint16_t HexManager::ComputeCrc16(const uint8_t* data, size_t length) {
    static constexpr uint16_t kTable[16] = {0x0000, 0x1021, 0x2042, 0x3063, 0x4084, 0x50A5, 0x60C6, 0x70E7,
                                            0x8108, 0x9129, 0xA14A, 0xB16B, 0xC18C, 0xD1AD, 0xE1CE, 0xF1EF};
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = data[i];
        crc = static_cast<uint16_t>((crc << 4) ^ kTable[((crc >> 12) ^ (b >> 4)) & 0xF]);
        crc = static_cast<uint16_t>((crc << 4) ^ kTable[((crc >> 12) ^ b) & 0xF]);
    }
    return crc;
}
