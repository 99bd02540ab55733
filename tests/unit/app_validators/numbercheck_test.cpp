// The validators' decisions without a window: parsing, ranges and their
// messages, the key filter, the address check.
#include <gtest/gtest.h>

#include <string>

#include "device/ipv4check.h"
#include "mainframe/paramslayout.h"
#include "device/channelfields.h"
#include "util/numbercheck.h"

namespace {

// The text is compared with the message; an empty message means the value is accepted.
struct WholeCase {
    const char* text;
    long minimum, maximum;
    const char* message;  // empty: accepted
};

// A leading space and a sign are accepted; trailing characters are not. 2147483648, one above the
// largest 32-bit int, counts as not a number rather than out of range.
const WholeCase kWhole[] = {
    {"0", 1, 65535, "Number must be in range 1..65535"},
    {"65535", 1, 65535, ""},
    {"65536", 1, 65535, "Number must be in range 1..65535"},
    {" 42", 1, 65535, ""},
    {"42 ", 1, 65535, "Not a number"},
    {"12a", 1, 65535, "Not a number"},
    {"", 1, 65535, "Not a number"},
    {"-", 0, 2000, "Not a number"},
    {"1-2", 0, 2000, "Not a number"},
    {"+7", 0, 2000, ""},
    {"-1", 0, 2000, "Number must be in range 0..2000"},
    {"2147483648", 0, 2000, "Not a number"},
    {"99999999999999999999", 0, 2000, "Not a number"},
};

TEST(NumberCheckTest, WholeNumbers) {
    for (const WholeCase& c : kWhole)
        EXPECT_EQ(NumberCheck::CheckWhole(c.text, c.minimum, c.maximum).utf8_string(), c.message) << c.text;
}

struct RealCase {
    const char* text;
    wchar_t separator;
    double minimum, maximum;
    const wchar_t* format;
    const char* message;
};

// The range message formats both limits with the given format: %1.3lf gives 0.000..100.000. Only
// the given separator is accepted, and exponents are allowed. 1e999 does not fit a double and
// counts as not valid.
const RealCase kReal[] = {
    {"1200", L'.', 0, 1200.0, L"%1.1lf", ""},
    {"1200.1", L'.', 0, 1200.0, L"%1.1lf", "Number must be in range 0.0..1200.0"},
    {"100.001", L'.', 0, 100.0, L"%1.3lf", "Number must be in range 0.000..100.000"},
    {"1e1", L'.', 0, 100.0, L"%1.2lf", ""},
    {"1e3", L'.', 0, 100.0, L"%1.2lf", "Number must be in range 0.00..100.00"},
    {"abc", L'.', 0, 100.0, L"%1.2lf", "Not a valid number"},
    {"1.5x", L'.', 0, 100.0, L"%1.2lf", "Not a valid number"},
    {"1,5", L'.', 0, 100.0, L"%1.2lf", "Not a valid number"},
    {"1,5", L',', 0, 100.0, L"%1.2lf", ""},
    {"1.5", L',', 0, 100.0, L"%1.2lf", "Not a valid number"},
    {"", L'.', 0, 100.0, L"%1.2lf", "Not a valid number"},
    {"1e999", L'.', 0, 100.0, L"%1.2lf", "Not a valid number"},
};

TEST(NumberCheckTest, RealNumbers) {
    for (const RealCase& c : kReal)
        EXPECT_EQ(NumberCheck::CheckReal(c.text, c.minimum, c.maximum, c.format, c.separator).utf8_string(),
                  c.message)
            << c.text << " with " << static_cast<char>(c.separator);
}

// With true, the whole text must be a number. With false, as below, the leading number is taken
// and the rest is ignored: 12a gives 12, while a12 gives nothing.
TEST(NumberCheckTest, CommaLocaleParsesItsSeparator) {
    EXPECT_EQ(NumberCheck::ParseReal("1,5", true, L','), 1.5);
    EXPECT_EQ(NumberCheck::ParseReal("1e1", true, L'.'), 10.0);
}

TEST(NumberCheckTest, TransferTakesTheLeadingNumber) {
    EXPECT_EQ(NumberCheck::ParseWhole("12a", false), 12);
    EXPECT_EQ(NumberCheck::ParseWhole("a12", false), std::nullopt);
    EXPECT_EQ(NumberCheck::ParseReal("2.5 V", false, L'.'), 2.5);
}

struct KeyCase {
    int key;
    bool real;
    wchar_t separator;
    bool passes;
};

// Digits and minus pass in any field. The separator and e or E pass only in real fields, and only
// the separator set for the locale. Codes 8, 127 and 314 pass, while plus and space do not.
const KeyCase kKeys[] = {
    {'5', false, L'.', true},  {'-', false, L'.', true}, {'.', false, L'.', false}, {'e', false, L'.', false},
    {'a', true, L'.', false},  {'e', true, L'.', true},  {'E', true, L'.', true},   {'.', true, L'.', true},
    {'.', true, L',', false},  {',', true, L',', true},  {8, false, L'.', true},    {127, false, L'.', true},
    {'+', false, L'.', false}, {314, false, L'.', true}, {' ', true, L'.', false},
};

TEST(NumberCheckTest, KeyFilter) {
    for (const KeyCase& c : kKeys)
        EXPECT_EQ(NumberCheck::KeyPasses(c.key, c.real, c.separator), c.passes)
            << c.key << " real " << c.real << " separator " << static_cast<char>(c.separator);
}

struct AddressCase {
    const char* text;
    bool valid;
};

// An address needs exactly four dot-separated decimal parts, each 0 to 255. An empty part, hex or
// a negative part is rejected, but a leading space is accepted.
const AddressCase kAddresses[] = {
    {"192.168.1.10", true}, {"255.255.255.0", true}, {"255.0.255.0", true}, {"0.0.0.0", true},
    {"192.168.1", false},   {"1.2.3.4.5", false},    {"1..2.3", false},     {"1.2.3.", false},
    {"1.2.3.256", false},   {"1.2.-1.3", false},     {"1.2.0x10.3", false}, {"", false},
    {" 1.2.3.4", true},
};

TEST(AddressCheckTest, FourPartsEachUpTo255) {
    for (const AddressCase& c : kAddresses)
        EXPECT_EQ(IsIPv4Address(c.text), c.valid) << c.text;
}

struct RangeCase {
    int version;
    double smoothMin, smoothMax, rangeMax;
};

// By firmware version: the smoothing minimum drops from 1 to 0 at 224, its maximum rises from 10
// to 99 at 223, and the range maximum grows tenfold at 225. The range minimum stays 100.
const RangeCase kRanges[] = {
    {222, 1, 10, 1000000},
    {223, 1, 99, 1000000},
    {224, 0, 99, 1000000},
    {225, 0, 99, 10000000},
};

// Throws for an unknown name, so a misspelt field fails the test instead of reading some other
// field.
const ChannelField& FieldNamed(const char* fileName) {
    for (const ChannelField& field : ChannelFields())
        if (std::string(field.fileName) == fileName)
            return field;
    throw std::logic_error(fileName);
}

TEST(FieldRangeTest, SmoothingAndRangeFollowTheFirmware) {
    for (const RangeCase& c : kRanges) {
        EXPECT_EQ(RangeAt(FieldNamed("smooth"), c.version).min, c.smoothMin) << c.version;
        EXPECT_EQ(RangeAt(FieldNamed("smooth"), c.version).max, c.smoothMax) << c.version;
        EXPECT_EQ(RangeAt(FieldNamed("range"), c.version).min, 100) << c.version;
        EXPECT_EQ(RangeAt(FieldNamed("range"), c.version).max, c.rangeMax) << c.version;
    }
}

struct LabelCase {
    bool a, b;
    const char* labelA;
    const char* labelB;
};

// With only channel B on, B is labelled AnOut 1: it takes the first free output.
const LabelCase kLabels[] = {
    {true, true, "AnOut 1", "AnOut 2"},
    {true, false, "AnOut 1", "Off"},
    {false, true, "Off", "AnOut 1"},
    {false, false, "Off", "Off"},
};

TEST(OutputLabelTest, ChannelBTakesTheFreeOutput) {
    for (const LabelCase& c : kLabels) {
        EXPECT_EQ(AnalogOutputName(0, c.a, c.b), c.labelA) << c.a << c.b;
        EXPECT_EQ(AnalogOutputName(1, c.a, c.b), c.labelB) << c.a << c.b;
    }
}

}  // namespace
