// Number parsing, scaling and the analog output encoding: the plain
// functions that every device value passes through.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "teskprotocol/devicetext.h"
#include "device/opparameters.h"
#include "device/scaling.h"
#include "device/vemo/systemparameters.h"

// ParseLeadingInt reads like %d: it skips leading blanks and tabs, takes an optional sign, then
// digits up to the first non-digit, so "4x" gives 4 and "\t 9 10" gives 9. It fails when no digit
// follows, and when the number leaves int32 range. "2147483648", one past the maximum, fails,
// while "-2147483648" is accepted. The value is compared only on success, so what a failed parse
// leaves in it is not pinned.
TEST(ParseLeadingInt, ReadsLikePercentD) {
    struct Case {
        const char* text;
        bool ok;
        int32_t value;
    };
    const Case cases[] = {
        {"42", true, 42},         {" 42", true, 42},          {"4x", true, 4},
        {"-7", true, -7},         {"+8", true, 8},            {"\t 9 10", true, 9},
        {"x4", false, 0},         {"", false, 0},             {"-", false, 0},
        {" ", false, 0},          {"2147483647", true, 2147483647},
        {"-2147483648", true, std::numeric_limits<int32_t>::min()},
        {"2147483648", false, 0}, {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        int32_t value = 0;
        // Streaming the input names the failing row, since all rows share one EXPECT.
        EXPECT_EQ(ParseLeadingInt(c.text, &value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// StoiOrThrow parses the same leading number as std::stoi ("12abc" gives 12, " -3" gives -3). The
// exception types and their exact what() texts are pinned here, and the live-data decoding below
// expects the same texts.
TEST(StoiOrThrow, FailsWithTheStandardTexts) {
    EXPECT_EQ(StoiOrThrow("12abc"), 12);
    EXPECT_EQ(StoiOrThrow(" -3"), -3);
    try {
        StoiOrThrow("");
        // Reached only when nothing is thrown. An exception of another type escapes the catch and
        // fails the test as well.
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid stoi argument");
    }
    try {
        StoiOrThrow("2147483648");
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "stoi argument out of range");
    }
}

// The field value is multiplied by the scale, 0.5 is added and the result is truncated.
// ScaleFromDevice below shows kHighVoltage is 10: 850.06 gives 8500.6 + 0.5 = 8501.1, so 8501, and
// 850.04 gives 8500.9, so 8500. For negatives, truncation toward zero does not round to nearest:
// -5.3 gives -53 + 0.5 = -52.5, so -52.
TEST(ScaleToDevice, AddsHalfAndTruncates) {
    struct Case {
        double field;
        double scale;
        int32_t device;
    };
    const Case cases[] = {
        {850.06, Scale::kHighVoltage, 8501}, {850.04, Scale::kHighVoltage, 8500},
        {0.005, Scale::kBackground, 1},      {0.125, Scale::kBackground, 13},
        {0.25, Scale::kDeadTime, 250},       {0.5, Scale::kEnergyScale, 500000},
        {0.0, Scale::kHighVoltage, 0},       {-5.3, Scale::kHighVoltage, -52},  // truncation toward zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleToDevice(c.field, c.scale), c.device) << c.field << " x " << c.scale;
    // ScaleFromDevice divides by the same factor: 8501 / 10 = 850.1 and 13 / 100 = 0.13. A field
    // value of 0.125 therefore comes back as 0.13.
    EXPECT_DOUBLE_EQ(ScaleFromDevice(8501, Scale::kHighVoltage), 850.1);
    EXPECT_DOUBLE_EQ(ScaleFromDevice(13, Scale::kBackground), 0.13);
}

// 1e12 times the energy scale (500000 / 0.5 = 1e6) is 1e18, far outside int32. NaN and infinity
// are refused with the same exception instead of being converted.
TEST(ScaleToDevice, RefusesValuesThatDoNotFitTheDevice) {
    EXPECT_THROW(ScaleToDevice(1e12, Scale::kEnergyScale), std::out_of_range);
    EXPECT_THROW(ScaleToDevice(std::numeric_limits<double>::quiet_NaN(), 1.0), std::out_of_range);
    EXPECT_THROW(ScaleToDevice(std::numeric_limits<double>::infinity(), 1.0), std::out_of_range);
}

// Both outputs enabled give codes 1 and 2. With only one enabled, that one gets 1 and the other 0.
// With neither, both are 0.
TEST(AnalogOutputCodes, FourEnableCombinations) {
    struct Case {
        bool a, b;
        int32_t codeA, codeB;
    };
    const Case cases[] = {{true, true, 1, 2}, {true, false, 1, 0}, {false, true, 0, 1}, {false, false, 0, 0}};
    for (const Case& c : cases) {
        const auto codes = AnalogOutputCodes(c.a, c.b);
        EXPECT_EQ(codes.first, c.codeA) << c.a << c.b;
        EXPECT_EQ(codes.second, c.codeB) << c.a << c.b;
    }
}

// Exactly four numbers are expected; commas and blanks may be mixed as separators. Too few
// numbers, an empty text and non-numeric text all throw runtime_error with the single text checked
// below.
TEST(ParsePolynomialCorrection, FourNumbersByCommaOrBlank) {
    const auto p = Vemo::ParsePolynomialCorrection("0.1,1.2, 0.3 0.04");
    EXPECT_DOUBLE_EQ(p[0], 0.1);
    EXPECT_DOUBLE_EQ(p[1], 1.2);
    EXPECT_DOUBLE_EQ(p[2], 0.3);
    EXPECT_DOUBLE_EQ(p[3], 0.04);
    for (const char* bad : {"0.1,1.2,0.3", "", "a,b,c,d"}) {
        try {
            Vemo::ParsePolynomialCorrection(bad);
            FAIL() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "polynomial coefficient read error");
        }
    }
}

// Each byte of device text maps to one character and back, so the 8-bit byte 0xE9 survives the
// round trip. A character with no single-byte form is sent as "?".
TEST(DeviceText, EightBitBytesSurviveTheRoundTrip) {
    const std::string bytes = "caf\xe9";
    EXPECT_EQ(ToDeviceText(FromDeviceText(bytes)), bytes);
    EXPECT_EQ(ToDeviceText(wxString::FromUTF8("\xe2\x82\xac")), "?");
}
