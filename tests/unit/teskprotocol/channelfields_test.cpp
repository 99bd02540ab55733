// The table of channel settings: names on the device and in parameter
// files, conversions, ranges by firmware version, and the conversation that
// reading and writing them makes.
#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>

#include "boxsession.h"
#include "device/channelfields.h"

// Failures name the members rather than dumping bytes.
static void PrintTo(const OpParameters::Channel& c, std::ostream* out) {
    *out << "{" << c.enable << ", " << c.lowerLevel << ", " << c.upperLevel << ", " << c.bkg << ", " << c.smooth
         << ", " << c.range << "}";
}

// Prints channel A, then B, so a failed comparison shows both channels in order.
static void PrintTo(const OpParameters& p, std::ostream* out) {
    PrintTo(p[0], out);
    PrintTo(p[1], out);
}

namespace {

// Looks a row up by its parameter-file name. An unknown name throws, so a mistyped case fails
// instead of testing the wrong row.
const ChannelField& Row(const std::string& fileName) {
    for (const ChannelField& field : ChannelFields())
        if (fileName == field.fileName)
            return field;
    throw std::runtime_error("no row " + fileName);
}

// Channel A's settings with every member different from B's and from zero.
OpParameters Distinct() {
    OpParameters p;
    p[0] = {false, 120, 480, 20.5, 7, 5000};
    // B's bkg of 0.125 goes to the device as 13 hundredths, so reading it back gives 0.13.
    p[1] = {true, 35, 1500, 0.125, 0, 250000};
    return p;
}

}  // namespace

TEST(ChannelFields, DeviceAndFileNamesInReadOrder) {
    struct Case {
        const char* deviceA;
        const char* deviceB;
        const char* file;
    };
    // The rows follow the table's order, which is also the order in which ReadOpParameters asks a
    // channel's names.
    const Case cases[] = {
        {"ANOUTCHA", "ANOUTCHB", "enable"}, {"LLCHA", "LLCHB", "lowerLevel"},
        {"ULCHA", "ULCHB", "upperLevel"},   {"BKGCHA", "BKGCHB", "bkg"},
        {"SMOOTHCHA", "SMOOTHCHB", "smooth"}, {"RANGECHA", "RANGECHB", "range"},
    };
    // Checking the count first keeps the loop from indexing past the table.
    ASSERT_EQ(ChannelFields().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const ChannelField& field = ChannelFields()[i];
        EXPECT_EQ(DeviceName(field, 0), cases[i].deviceA);
        EXPECT_EQ(DeviceName(field, 1), cases[i].deviceB);
        EXPECT_STREQ(field.fileName, cases[i].file);
    }
}

TEST(ChannelFields, DeviceValuesBothWays) {
    struct Case {
        const char* file;
        OpParameters::Channel channel;
        int32_t toDevice;
        int32_t fromDevice;
        OpParameters::Channel read;  // a zero record after FromDevice
    };
    // bkg travels as hundredths: 20.5 becomes 2050, 0.125 rounds to 13 and 0.005 to 1, and reading
    // divides by 100. enable sends 0 or 1 but reads any nonzero value as true, as the 2 shows.
    const Case cases[] = {
        {"enable", {true, 0, 0, 0.0, 0, 0}, 1, 2, {true, 0, 0, 0.0, 0, 0}},
        {"enable", {false, 0, 0, 0.0, 0, 0}, 0, 0, {false, 0, 0, 0.0, 0, 0}},
        {"lowerLevel", {false, 400, 0, 0.0, 0, 0}, 400, 77, {false, 77, 0, 0.0, 0, 0}},
        {"upperLevel", {false, 0, 900, 0.0, 0, 0}, 900, 2000, {false, 0, 2000, 0.0, 0, 0}},
        {"bkg", {false, 0, 0, 20.5, 0, 0}, 2050, 2050, {false, 0, 0, 20.5, 0, 0}},
        {"bkg", {false, 0, 0, 0.125, 0, 0}, 13, 13, {false, 0, 0, 0.13, 0, 0}},
        {"bkg", {false, 0, 0, 0.005, 0, 0}, 1, 1, {false, 0, 0, 0.01, 0, 0}},
        {"smooth", {false, 0, 0, 0.0, 7, 0}, 7, 99, {false, 0, 0, 0.0, 99, 0}},
        {"range", {false, 0, 0, 0.0, 0, 5000}, 5000, 10000000, {false, 0, 0, 0.0, 0, 10000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ChannelField& field = Row(c.file);
        EXPECT_EQ(ToDevice(field, c.channel), c.toDevice);
        OpParameters::Channel read;
        // read starts as a default record, so every member other than the converted one must stay
        // zero to match.
        FromDevice(field, c.fromDevice, read);
        EXPECT_EQ(read, c.read);
    }
}

TEST(ChannelFields, BackgroundTooLargeForTheDeviceThrows) {
    OpParameters::Channel channel;
    // 1e300 in hundredths cannot fit in int32_t, so ToDevice must throw std::out_of_range.
    channel.bkg = 1e300;
    EXPECT_THROW(ToDevice(Row("bkg"), channel), std::out_of_range);
}

TEST(ChannelFields, RangesByFirmwareVersion) {
    struct Case {
        const char* file;
        int32_t version;
        double min;
        double max;
    };
    // smooth allows 1..10 up to version 222, 1..99 from 223 and 0..99 from 224. range's upper
    // limit grows tenfold from 225.
    const Case cases[] = {
        {"enable", 242, 0, 1},
        {"lowerLevel", 186, 0, 2000},     {"upperLevel", 242, 0, 2000},
        {"bkg", 242, 0, 100.0},
        {"smooth", 222, 1, 10},           {"smooth", 223, 1, 99},
        {"smooth", 224, 0, 99},           {"smooth", 242, 0, 99},
        {"range", 224, 100, 1000000},     {"range", 225, 100, 10000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.version);
        const ValueRange range = RangeAt(Row(c.file), c.version);
        EXPECT_DOUBLE_EQ(range.min, c.min);
        EXPECT_DOUBLE_EQ(range.max, c.max);
    }
}

// Each setting of each channel comes from its own name; a value that landed
// in the wrong member would change the record.
TEST(ChannelFields, ReadOpParametersAsksEachNameOnce) {
    // Channel A's six names are asked before any of B's, each once, in table order.
    const std::string transcript =
        "> ?ANOUTCHA\n< =ANOUTCHA=0\n> ?LLCHA\n< =LLCHA=120\n> ?ULCHA\n< =ULCHA=480\n"
        "> ?BKGCHA\n< =BKGCHA=2050\n> ?SMOOTHCHA\n< =SMOOTHCHA=7\n> ?RANGECHA\n< =RANGECHA=5000\n"
        "> ?ANOUTCHB\n< =ANOUTCHB=1\n> ?LLCHB\n< =LLCHB=35\n> ?ULCHB\n< =ULCHB=1500\n"
        "> ?BKGCHB\n< =BKGCHB=13\n> ?SMOOTHCHB\n< =SMOOTHCHB=0\n> ?RANGECHB\n< =RANGECHB=250000\n";
    BoxSession session(242);
    OpParameters p;
    // Run returns an empty text only when no exception was thrown and the peer used every scripted
    // step.
    EXPECT_EQ(session.Run(transcript, [&](Vemo::Box& box) { p = box.ReadOpParameters(); }), "");
    OpParameters expected = Distinct();
    expected[1].bkg = 0.13;  // 0.125 is not a whole number of hundredths
    EXPECT_EQ(p, expected);
}

TEST(ChannelFields, WriteOpParametersSendsEachNameOnceThenOutputsAndSaves) {
    // The write sends the levels, bkg, smooth and range for A, then for B. Only after that does it
    // send the two output enables, followed by SAVE 2 and SAVE 4. The exact order is part of the
    // expected talk.
    const std::string transcript =
        "> !LLCHA 120\n< =LLCHA 120=OK\n> !ULCHA 480\n< =ULCHA 480=OK\n> !BKGCHA 2050\n< =BKGCHA 2050=OK\n"
        "> !SMOOTHCHA 7\n< =SMOOTHCHA 7=OK\n> !RANGECHA 5000\n< =RANGECHA 5000=OK\n"
        "> !LLCHB 35\n< =LLCHB 35=OK\n> !ULCHB 1500\n< =ULCHB 1500=OK\n> !BKGCHB 13\n< =BKGCHB 13=OK\n"
        "> !SMOOTHCHB 0\n< =SMOOTHCHB 0=OK\n> !RANGECHB 250000\n< =RANGECHB 250000=OK\n"
        "> !ANOUTCHA 0\n< =ANOUTCHA 0=OK\n> !ANOUTCHB 1\n< =ANOUTCHB 1=OK\n"
        "> !SAVE 2\n< =SAVE 2=OK\n> !SAVE 4\n< =SAVE 4=OK\n";
    BoxSession session(242);
    const OpParameters p = Distinct();
    EXPECT_EQ(session.Run(transcript, [&](Vemo::Box& box) { box.WriteOpParameters(p); }), "");
}
