/*
 * Tests HexManager and CheckFirmwareFile on Intel HEX files written to a temporary folder. Opening
 * a file checks only the line structure, logging the cause and throwing "Error loading HEX file".
 * BuildImage then decodes the records, applies linear (type 04) and segment (type 02) address
 * records, treats the physical 0x1D... and cached 0x9D... addresses as the same bytes, skips boot
 * memory, refuses any other address outside the application window 0x9D006000 to 0x9D03FFFF, fills
 * HexManager's shared image, and returns a CRC-16 over the start and length it reports.
 * CheckFirmwareFile runs that whole check before the device is touched and reports the line of the
 * first error.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "firmwareupdate/firmwareimage.h"
#include "firmwareupdate/hexmanager.h"
#include "hexfiles.h"
#include "logcapture.h"
#include "tempdir.h"
#include "util/wruntimeerror.h"

namespace {

// A full record line: the colon, the text HexRecord makes from offset, type and data, then a line
// feed.
std::string Line(uint16_t offset, uint8_t type, const std::vector<uint8_t>& data) {
    return ":" + HexRecord(offset, type, data) + "\n";
}
// A type 04 record whose two data bytes, high byte first, set the upper 16 bits of the following
// addresses: Linear(0x9D00) puts data at offset 0x6000 at 0x9D006000.
std::string Linear(uint16_t high) {
    return Line(0, 4, {static_cast<uint8_t>(high >> 8), static_cast<uint8_t>(high)});
}
const std::string kEof = ":00000001FF\n";

// BuildImage's outputs; error stays empty on success.
struct Built {
    uint32_t start = 0;
    uint32_t length = 0;
    uint16_t crc = 0;
    std::string error;  // the text of what BuildImage threw
};

// The HexManager is built outside the try, so a failure to open or load the file leaves Build as
// an exception instead of landing in error.
Built Build(const std::string& path) {
    Built b;
    HexManager hex(wxString::FromUTF8(path));
    try {
        b.crc = hex.BuildImage(b.start, b.length);
    } catch (const std::exception& e) {
        b.error = e.what();
    }
    return b;
}

class HexFiles : public ::testing::Test {
protected:
    // Writes text to the named file in the temporary folder and returns its path.
    std::string File(const std::string& text, const std::string& name = "fw.hex") {
        WriteFileText(dir_ / name, text);
        return dir_ / name;
    }
    TempDir dir_;
};

// With a start value of 0 the empty input gives 0, and the single byte 0x01 pushes its one set bit
// through all eight shifts, leaving the polynomial 0x1021.
TEST(HexCrc, IsXmodemANibbleAtATime) {
    struct Case {
        std::vector<uint8_t> data;
        uint16_t crc;
    };
    const Case cases[] = {
        {{}, 0x0000},
        {{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0x31C3},  // the published check value
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0x99CF},                        // four erased bytes, from srec_cat
        {{0x01}, 0x1021},                                          // one byte: the polynomial itself
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexManager::ComputeCrc16(c.data.data(), c.data.size()), c.crc);
}

// The parser reads digit pairs after the colon until a line feed or the end of the text: 74 digits
// make 37 bytes and fit, 76 do not; a line feed in a pair's second place is an invalid digit,
// while the text ending there is an unexpected end.
TEST(HexRecordText, DigitsAndPairs) {
    struct Case {
        std::string text;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    const Case cases[] = {
        {":0A0b", {0x0A, 0x0B}, nullptr},  // lower case accepted
        {":00\n", {0x00}, nullptr},        // stops at the line feed
        {":", {}, nullptr},
        {":0G", {}, "Invalid hex digit"},
        {":0\n", {}, "Invalid hex digit"},  // a line feed in second place
        {":012", {}, "Unexpected end of HEX record!"},
        {":" + std::string(74, 'F'), std::vector<uint8_t>(37, 0xFF), nullptr},
        {":" + std::string(76, 'F'), {}, "HEX record too long!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The buffer is as large as the most bytes a record may hold, which is all the parser
        // writes.
        uint8_t bytes[HexManager::kMaxRecordBytes] = {};
        if (c.error) {
            try {
                HexManager::ParseHexRecord(c.text.c_str(), bytes);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), c.error);
            }
            continue;
        }
        const int n = HexManager::ParseHexRecord(c.text.c_str(), bytes);
        EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + n), c.bytes);
    }
}

TEST_F(HexFiles, ValidationChecksLineStructureOnly) {
    struct Case {
        std::string text;
        const char* logged;  // nullptr: the file loads
    };
    const std::string longest = ":" + std::string(74, '0');  // 75 characters
    // A line must hold at least 11 characters counting its line end, with CR LF counted as one,
    // and at most 75 plus the line end. Empty lines are skipped, and any other line must start
    // with a colon.
    const Case cases[] = {
        {kEof, nullptr},
        {":00000001FF", nullptr},             // 11 characters without a line end
        {":00000001F\n", nullptr},            // 11 with the line end
        {":00000001F", "Error in HEX file: record too small"},
        {":0000001F\r\n", "Error in HEX file: record too small"},  // CR LF reads as one line feed: 10
        {longest + "\n", nullptr},
        {longest + "\r\n", nullptr},
        {longest + "0\n", "Error in HEX file: record too large"},
        {std::string(300, ':') + "\n", "Error in HEX file: record too large"},
        {"\n\n" + kEof + "\r\n", nullptr},  // empty lines are skipped
        {":0G000001FF\n", nullptr},           // digits are BuildImage's business
        {kEof + " :00000001FF\n", "Invalid data in HEX file"},
        {"S00F000068656C6C6F20202020200000003C\n", "Invalid data in HEX file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        const std::string path = File(c.text);
        try {
            HexManager hex(wxString::FromUTF8(path));
            EXPECT_EQ(c.logged, nullptr) << "loaded";
            // A loaded file reports its full size in bytes.
            EXPECT_EQ(hex.FileLength(), static_cast<long>(c.text.size()));
        } catch (const wruntime_error& e) {
            ASSERT_NE(c.logged, nullptr) << e.what();
            EXPECT_EQ(wruntime_error::FromWhat(e), "Error loading HEX file");
            EXPECT_TRUE(log.Contains(c.logged)) << log.All();
        }
    }
    // A folder opens for reading on Linux and then reads as an empty file.
    for (const std::string& path : {dir_ / "missing.hex", dir_.Path()}) {
        try {
            HexManager hex(wxString::FromUTF8(path));
            ADD_FAILURE() << "opened " << path;
        } catch (const wruntime_error& e) {
            EXPECT_EQ(wruntime_error::FromWhat(e), "Error opening HEX file");
        }
    }
}

// Start and length by hand from the records; the CRC where it matters by srec_cat.
TEST_F(HexFiles, ImageRangeAndAddressChecks) {
    struct Case {
        const char* what;
        std::string text;
        uint32_t start, length;
        const char* error;
    };
    const std::vector<uint8_t> four = {1, 2, 3, 4};
    const char* kOutside = "Address in HEX file is outside valid address range";
    // From these cases the reported length runs from the lowest address, taken down to a multiple
    // of 4, to the exclusive end e plus e mod 4, cut at the window's end: bytes 0x9D006001 to
    // 0x9D006004 end at 0x9D006005, which is 1 mod 4, so the range reaches 0x9D006006 and has
    // length 6. A segment value counts times 16, so 0x1D00 gives 0x1D000 and 0xFFFF gives 0xFFFF0,
    // both below the window; a start address record (type 05) returns the offset to 0, and reading
    // goes on past the end-of-file record.
    const Case cases[] = {
        {"end 0 mod 4", Linear(0x9D00) + Line(0x6001, 0, {1, 2, 3}), 0x9D006000, 4, nullptr},
        {"end 1 mod 4", Linear(0x9D00) + Line(0x6001, 0, four), 0x9D006000, 6, nullptr},
        {"end 3 mod 4", Linear(0x9D00) + Line(0x6000, 0, {1, 2, 3}), 0x9D006000, 6, nullptr},
        {"end 3 mod 4 at the window's end", Linear(0x1D03) + Line(0xFFFC, 0, {1, 2, 3}), 0x9D03FFFC, 4, nullptr},
        {"last byte of the window", Linear(0x1D03) + Line(0xFFFF, 0, {9}), 0x9D03FFFC, 4, nullptr},
        {"reaches past the window", Linear(0x9D03) + Line(0xFFFF, 0, {9, 9}), 0, 0, kOutside},
        {"below the window", Linear(0x1D00) + Line(0x0000, 0, four), 0, 0, kOutside},
        {"just below the window", Linear(0x9D00) + Line(0x5FFF, 0, {1, 2}), 0, 0, kOutside},
        {"boot memory skipped",
         Linear(0x1FC0) + Line(0, 0, four) + Linear(0xBFC0) + Line(0, 0, four) + Linear(0x9D00) + Line(0x6010, 0, four),
         0x9D006010, 4, nullptr},
        {"only boot memory: empty range", Linear(0x1FC0) + Line(0, 0, four) + kEof, 0x9D006000, 0, nullptr},
        {"no data at all", kEof, 0x9D006000, 0, nullptr},
        // The bootloader refuses a record without data below the window like
        // any other (the device was erased before it said so).
        {"empty data record below the window", Linear(0x1D00) + Line(0, 0, {}) + Line(0x6004, 0, four), 0, 0,
         kOutside},
        {"empty data record in the window widens nothing",
         Linear(0x1D00) + Line(0x6000, 0, {}) + Line(0x6004, 0, four), 0x9D006004, 4, nullptr},
        {"empty data record at the window's end", Linear(0x1D04) + Line(0, 0, {}) + kEof, 0x9D006000, 0, nullptr},
        {"empty data record just past the window's end", Linear(0x1D04) + Line(1, 0, {}) + kEof, 0, 0, kOutside},
        // srec_cat refuses these as "multiple values": flash would hold neither.
        {"two records give one byte different values",
         Linear(0x1D00) + Line(0x6000, 0, four) + Line(0x6002, 0, {9, 9}), 0, 0,
         "HEX file gives the address 0x9D006002 two different values"},
        {"physical and cached address give one byte different values",
         Linear(0x1D00) + Line(0x6010, 0, {1}) + Linear(0x9D00) + Line(0x6010, 0, {2}), 0, 0,
         "HEX file gives the address 0x9D006010 two different values"},
        {"the same values twice are no conflict",
         Linear(0x1D00) + Line(0x6000, 0, four) + Line(0x6002, 0, {3, 4}), 0x9D006000, 4, nullptr},
        {"segment offset is times 16", Line(0, 2, {0x1D, 0x00}) + Line(0x6000, 0, four), 0, 0, kOutside},
        {"segment 0xFFFF stays low", Line(0, 2, {0xFF, 0xFF}) + Line(0x0000, 0, four), 0, 0, kOutside},
        {"start address record clears the offset",
         Linear(0x1D00) + Line(0x6000, 0, four) + Line(0, 5, {0x9D, 0, 0x60, 0}) + Line(0x6004, 0, four), 0, 0,
         kOutside},
        {"end of file does not stop reading", Linear(0x1D00) + Line(0x6000, 0, four) + kEof + Linear(0x1D00) +
         Line(0x7000, 0, four), 0x9D006000, 0x1004, nullptr},
        {"count larger than the data", Linear(0x1D00) + ":0460000001020303\n", 0, 0,
         "HEX record shorter than its byte count"},
        {"invalid digit", Linear(0x1D00) + ":0G000001FF\n", 0, 0, "Invalid hex digit"},
        {"odd digits on the last line", Linear(0x1D00) + ":00000001FF0", 0, 0, "Unexpected end of HEX record!"},
        {"odd digits before a line end", Linear(0x1D00) + ":00000001FF0\n", 0, 0, "Invalid hex digit"},
        // A segment address after a linear one replaces it: 0x1000 x 16 lies below the window.
        {"type 02 after type 04", Linear(0x1D00) + Line(0, 2, {0x10, 0x00}) + Line(0x6000, 0, four), 0, 0, kOutside},
        {"type 04 after type 02", Line(0, 2, {0x10, 0x00}) + Linear(0x1D00) + Line(0x6000, 0, four), 0x9D006000, 4,
         nullptr},
        {"falling addresses", Linear(0x1D00) + Line(0x7000, 0, four) + Line(0x6004, 0, four), 0x9D006004, 0x1000,
         nullptr},
        // 04 60 00 00 01 02 03 04 add up to 0x6E: 0x92 makes 0, 0x93 does not.
        {"wrong checksum", Linear(0x1D00) + ":046000000102030493\n", 0, 0, "HEX record checksum error"},
        {"more data than the count", Linear(0x1D00) + ":01600000AABB3A\n", 0, 0,
         "HEX record longer than its byte count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Built b = Build(File(c.text));
        if (c.error) {
            EXPECT_EQ(b.error, c.error);
            continue;
        }
        ASSERT_EQ(b.error, "");
        EXPECT_EQ(b.start, c.start);
        EXPECT_EQ(b.length, c.length);
        // With no data in the window the CRC over the empty range must be 0.
        if (c.length == 0) {
            EXPECT_EQ(b.crc, 0);
        }
    }
}

// What the update checks before it touches the device: the whole file, and
// that it holds something for the application flash.
TEST_F(HexFiles, TheImageIsCheckedWholeBeforeTheDeviceIsTouched) {
    std::string hundred = Linear(0x1D00);
    // Together with the linear record these 99 data records make 100 lines of 4 bytes each from
    // 0x9D006000, which is the 396-byte image the accepted case checks.
    for (int k = 0; k < 99; ++k)  // lines 2 to 100
        hundred += Line(static_cast<uint16_t>(0x6000 + 4 * k), 0, {1, 2, 3, static_cast<uint8_t>(k)});
    // The last 3 characters are the checksum's two digits and the line feed; they are replaced by
    // "00" and a line feed.
    const std::string damaged = hundred.substr(0, hundred.size() - 3) + "00\n" + kEof;
    ASSERT_NE(hundred.substr(hundred.size() - 3, 2), "00");
    const char* kEmpty = "The HEX file holds no code for the device's application: none of its data lies in the "
                         "application flash (0x9D006000 to 0x9D03FFFF). Nothing was sent to the device.";
    struct Case {
        const char* what;
        std::string text;
        const char* error;   // nullptr: accepted
        const char* logged;  // the cause, with its line
    };
    const Case cases[] = {
        {"end-of-file record only", kEof, kEmpty, nullptr},
        {"empty file", "", kEmpty, nullptr},
        {"boot flash and configuration words only",
         Linear(0x1FC0) + Line(0, 0, {1, 2, 3, 4}) + Linear(0xBFC0) + Line(0x2FF0, 0, {5, 6}) + kEof, kEmpty, nullptr},
        {"the 100th record's checksum", damaged, "Error loading HEX file",
         "Error in HEX file, line 100: HEX record checksum error"},
        {"a digit in the middle", Linear(0x1D00) + ":0460000001020G0492\n" + Line(0x6004, 0, {1}) + kEof,
         "Error loading HEX file", "Error in HEX file, line 2: Invalid hex digit"},
        {"an address below the window in the middle",
         Linear(0x1D00) + Line(0x6000, 0, {1}) + Line(0x5000, 0, {1}) + Line(0x6004, 0, {1}) + kEof,
         "Error loading HEX file", "Error in HEX file, line 3: Address in HEX file is outside valid address range"},
        {"one hundred good records", hundred + kEof, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        try {
            const FirmwareImage image = CheckFirmwareFile(wxString::FromUTF8(File(c.text)));
            EXPECT_EQ(c.error, nullptr) << "accepted";
            // Only the case with one hundred good records gets here.
            EXPECT_EQ(image.start, 0x9D006000u);
            EXPECT_EQ(image.length, 4u * 99);
        } catch (const wruntime_error& e) {
            ASSERT_NE(c.error, nullptr) << e.what();
            EXPECT_EQ(wruntime_error::FromWhat(e), c.error);
            if (c.logged) {
                EXPECT_TRUE(log.Contains(c.logged)) << log.All();
            }
        }
    }
}

// The cached record gives the physical one's byte again (with the same value:
// two different ones are refused, see ImageRangeAndAddressChecks) and the one
// after it.
TEST_F(HexFiles, PhysicalAndCachedAddressNameTheSameByte) {
    // The physical record writes 0x11 at 0x9D006000; the cached one writes the same 0x11 there and
    // 0x22 after it.
    const Built b =
        Build(File(Linear(0x1D00) + Line(0x6000, 0, {0x11}) + Linear(0x9D00) + Line(0x6000, 0, {0x11, 0x22})));
    ASSERT_EQ(b.error, "");
    EXPECT_EQ(HexManager::Image()[0], 0x11);
    EXPECT_EQ(HexManager::Image()[1], 0x22);
    // A byte no record gives reads as 0xFF.
    EXPECT_EQ(HexManager::Image()[2], 0xFF);
    EXPECT_EQ(b.length, 4u);  // end 0x9D006002 is 2 mod 4: two more
}

TEST_F(HexFiles, LineEndsAndBlankLinesDoNotChangeTheImage) {
    const std::string records = Linear(0x1D00) + Line(0x6000, 0, {1, 2, 3, 4, 5}) + Line(0x6100, 0, {6}) + kEof;
    std::string crlf, blank, unterminated = records.substr(0, records.size() - 1);
    for (char ch : records)
        crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    blank = records;
    // Puts one LF line and one CR LF line, both empty, after the first line.
    blank.insert(blank.find('\n') + 1, "\n\r\n");
    const Built lf = Build(File(records, "lf.hex"));
    ASSERT_EQ(lf.error, "");
    for (const std::string& text : {crlf, blank, unterminated}) {
        const Built other = Build(File(text, "other.hex"));
        EXPECT_EQ(other.error, "");
        EXPECT_EQ(other.crc, lf.crc);
        EXPECT_EQ(other.start, lf.start);
        EXPECT_EQ(other.length, lf.length);
    }
    // srec_cat computes its CRC over the same start and length.
    EXPECT_EQ(lf.crc, SrecordCrc(dir_ / "lf.hex", lf.start, lf.length));
}

TEST_F(HexFiles, ReadLineHandsOutRecordsAndTellsEmptyLinesFromTheEnd) {
    // Two records with an empty line between them; the first ends in CR LF and the last has no
    // line end.
    HexManager hex(wxString::FromUTF8(File(":00000001FF\r\n\n:00000001FF")));
    char line[HexManager::kLineBufferSize];
    EXPECT_EQ(hex.RecordCount(), 2);
    // The CR LF comes back as a single line feed: 11 characters and "\n" make 12.
    EXPECT_EQ(hex.ReadLine(line, sizeof line), 12);
    EXPECT_STREQ(line, ":00000001FF\n");
    EXPECT_FALSE(hex.AtEnd());
    // An empty line also returns 0, so only AtEnd tells it from the end of the file.
    EXPECT_EQ(hex.ReadLine(line, sizeof line), 0);  // the empty line
    EXPECT_FALSE(hex.AtEnd());
    EXPECT_EQ(hex.ReadLine(line, sizeof line), 11);
    EXPECT_TRUE(hex.AtEnd());
    EXPECT_EQ(hex.ReadLine(line, sizeof line), 0);
    hex.Rewind();
    EXPECT_EQ(hex.Position(), 0);
}

// Files made by srec_cat from random data: the range by hand, the CRC as
// srec_cat computes it over the same range.
TEST_F(HexFiles, BuildImageAgreesWithSrecord) {
    ASSERT_TRUE(HaveSrecord()) << "srec_cat missing: scripts/install-deps.sh installs srecord";
    const std::string d = "cd '" + dir_.Path() + "' && ";
    WriteRandom(dir_ / "a.bin", 5000, 1);
    WriteRandom(dir_ / "b.bin", 778, 2);
    WriteRandom(dir_ / "c.bin", 100, 3);
    WriteRandom(dir_ / "d.bin", 1001, 4);
    WriteRandom(dir_ / "e.bin", 64, 5);
    WriteRandom(dir_ / "f.bin", 50, 6);
    // Two blocks with a gap in the window and a third block in boot memory, which must not widen
    // the range.
    Shell(d + "srec_cat a.bin -binary -offset 0x1D006000 b.bin -binary -offset 0x1D00C003"
              " c.bin -binary -offset 0x1FC00000 -o holes.hex -intel");
    Shell(d + "srec_cat d.bin -binary -offset 0x9D010002 -o cached.hex -intel");
    // A segment record first and a start address record between two blocks.
    Shell(d + "srec_cat e.bin -binary -offset 0x1D006000 -execution-start-address 0x9D006001 -o e.hex -intel");
    Shell(d + "srec_cat f.bin -binary -offset 0x1D020000 -o f.hex -intel");
    // A segment record of 0 first, then e.hex without its end-of-file record, then all of f.hex.
    Shell(d + "{ echo ':020000020000FC'; grep -v ':00000001FF' e.hex; cat f.hex; } > mixed.hex");
    // The combined file must still hold e.hex's start address record, so that case covers it.
    ASSERT_NE(Shell("grep -c ':04000005' '" + dir_ / "mixed.hex" + "'"), "0\n");
    // Spans the whole window: 0x9D040000 less 0x9D006000 is the 0x3A000 the case expects.
    const std::string window = MakeFullWindowHex(dir_.Path(), 7);
    struct Case {
        std::string file;
        uint32_t start, length;
    };
    const Case cases[] = {
        {dir_ / "holes.hex", 0x9D006000, 0x630E},   // end 0x9D00C30D: 1 mod 4, one byte more
        {dir_ / "cached.hex", 0x9D010000, 0x3EE},   // 0x9D010002 + 1001 = 0x9D0103EB: 3 mod 4
        {dir_ / "mixed.hex", 0x9D006000, 0x1A034},  // end 0x9D020032: 2 mod 4
        {window, 0x9D006000, 0x3A000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Built b = Build(c.file);
        ASSERT_EQ(b.error, "");
        EXPECT_EQ(b.start, c.start);
        EXPECT_EQ(b.length, c.length);
        const unsigned expected = SrecordCrc(c.file, c.start, c.length);
        // A value of 0x10000 or more means srec_cat gave no CRC to compare with.
        ASSERT_LT(expected, 0x10000u) << "no CRC from srec_cat";
        EXPECT_EQ(b.crc, expected);
    }
}

}  // namespace
