// The detector head description and the live-data decoding: plain functions
// over tables of cases.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "device/vemo/actualdata.h"
#include "device/vemo/detectorhead.h"

// The version is in hundredths: 105 reads "Rev 1.05" and 7 reads "Rev 0.07". Only some head and
// scintillator combinations get a name prefix and a parenthesis. Others read as bare
// head+scintillator, such as type 4 with scintillator 3 or a PMT head of size 132. Scintillator 9
// reads "Unknown scinti". Head types 0 and 5 give an empty description.
TEST(DescribeDetector, PrefixKindScintillatorAndRevision) {
    struct Case {
        Vemo::DetectorHead head;  // type, scintillator, version, serial, PMT size, HW revision
        const char* text;
    };
    const Case cases[] = {
        {{2, 2, 105, 4711, 129, 3}, "MCA (1\"-PMT+NaI), Rev 1.05, HW Rev 3, SN 4711"},
        {{2, 3, 200, 1, 130, 1}, "OFA (2\"-PMT+BGO), Rev 2.00, HW Rev 1, SN 1"},
        {{2, 5, 310, 2, 131, 0}, "3SA (3\"-PMT+LaBr3), Rev 3.10, HW Rev 0, SN 2"},
        {{2, 4, 100, 3, 132, 0}, "PMT+LYSO, Rev 1.00, HW Rev 0, SN 3"},
        {{2, 6, 100, 3, 0, 0}, "PMT+Plastic+ZnS, Rev 1.00, HW Rev 0, SN 3"},
        {{1, 1, 101, 5, 0, 2}, "PET (SiPM+Plastic), Rev 1.01, HW Rev 2, SN 5"},
        {{4, 1, 101, 5, 0, 2}, "PET (SiPM+Plastic), Rev 1.01, HW Rev 2, SN 5"},
        {{1, 3, 101, 5, 0, 2}, "New Gen (SiPM+BGO), Rev 1.01, HW Rev 2, SN 5"},
        {{4, 3, 101, 5, 0, 2}, "SiPM+BGO, Rev 1.01, HW Rev 2, SN 5"},
        {{1, 9, 7, 6, 0, 0}, "SiPM+Unknown scinti, Rev 0.07, HW Rev 0, SN 6"},
        {{3, 2, 100, 8, 0, 1}, "PrepProbe+NaI, Rev 1.00, HW Rev 1, SN 8"},
        {{3, 1, 100, 8, 0, 1}, "PrepProbe+Plastic, Rev 1.00, HW Rev 1, SN 8"},
        {{0, 2, 105, 4711, 129, 3}, ""},
        {{5, 2, 105, 4711, 129, 3}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Vemo::DescribeDetector(c.head).utf8_string(), c.text);
}

// STATUS is decimal on the wire (288 = 0x120). V and T to T4 are in tenths: 2345 gives 234.5 and
// -12 gives -1.2. LIVETIME and REALTIME are divided by 120000000, so 120000000 gives 1.0 and
// 60000000 gives 0.5.
TEST(DecodeActualDataLine, ItemsConversionsAndEdgeCases) {
    Vemo::ActualData d;
    Vemo::DecodeActualDataLine(
        "@STATUS=288;V=2345;T=251;T2=-12;T3=300;T4=1;DIN=5;CNTA=100;CNTB=200;CNTI1=300;CNTI2=400;"
        "CNTPLUP=6;CNTOVFLW=7;CNTNOISE=8;LIVETIME=120000000;REALTIME=60000000",
        d);
    EXPECT_EQ(d.status, 0x120);
    EXPECT_DOUBLE_EQ(d.V, 234.5);
    EXPECT_DOUBLE_EQ(d.T, 25.1);
    EXPECT_DOUBLE_EQ(d.T2, -1.2);
    EXPECT_DOUBLE_EQ(d.T3, 30.0);
    EXPECT_DOUBLE_EQ(d.T4, 0.1);
    EXPECT_EQ(d.digitalInputs, 5);
    EXPECT_EQ(d.countA, 100u);
    EXPECT_EQ(d.countB, 200u);
    EXPECT_EQ(d.countI1, 300u);
    EXPECT_EQ(d.countI2, 400u);
    EXPECT_EQ(d.pileUpCount, 6u);
    EXPECT_EQ(d.overflowCount, 7u);
    EXPECT_EQ(d.noiseCount, 8u);
    EXPECT_DOUBLE_EQ(d.liveTime, 1.0);
    EXPECT_DOUBLE_EQ(d.realTime, 0.5);
}

// Items are split on ';' and names match case-sensitively. A second '@' starts nothing new. In the
// last row, the item "CNTB=8@CNTA=9" is read as CNTB with the value "8@CNTA=9", which stops at '@'
// and gives 8. CNTA therefore keeps 7, and the final CNTB=10 overwrites 8. Values are parsed like
// stoi, so "12abc" gives 12, a leading blank is allowed, and -1 wraps to 4294967295 in the
// unsigned count.
TEST(DecodeActualDataLine, PartialAndOddLines) {
    struct Case {
        const char* line;
        uint32_t countA;
        uint32_t countB;
    };
    // The record starts with CNTA 1 and CNTB 2; missing items keep them.
    const Case cases[] = {
        {"@", 1, 2},
        {"@;;", 1, 2},
        {"@CNTA=12abc", 12, 2},
        {"@FOO=5;CNTA;cnta=9;CNTB=3", 1, 3},  // unknown, no "=", wrong case
        {"@CNTA=4;CNTA=5", 5, 2},             // the later item wins
        {"@CNTA= 6", 6, 2},
        {"@CNTA=-1", 4294967295u, 2},  // stored as unsigned
        // Two records run together: the second one's items overwrite.
        {"@CNTA=7;CNTB=8@CNTA=9;CNTB=10", 7, 10},
    };
    for (const Case& c : cases) {
        Vemo::ActualData d;
        // Nonzero presets make an item that was skipped show as unchanged rather than as zero.
        d.countA = 1;
        d.countB = 2;
        Vemo::DecodeActualDataLine(c.line, d);
        EXPECT_EQ(d.countA, c.countA) << c.line;
        EXPECT_EQ(d.countB, c.countB) << c.line;
    }
}

// Known items go through StoiOrThrow. An empty value throws invalid_argument, and 2147483648
// throws out_of_range even for an unsigned count. Unknown names are skipped before any conversion,
// so their values never throw.
TEST(DecodeActualDataLine, BadNumbersThrowTheStandardErrors) {
    Vemo::ActualData d;
    try {
        Vemo::DecodeActualDataLine("@CNTA=", d);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid stoi argument");
    }
    try {
        Vemo::DecodeActualDataLine("@CNTB=2147483648", d);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "stoi argument out of range");
    }
    EXPECT_NO_THROW(Vemo::DecodeActualDataLine("@OTHER=;X=99999999999", d));  // unknown items are not converted
}
