// Reading the system parameter set: which parameters each firmware version
// is asked for, in which order, and what the set holds afterwards.
#include <gtest/gtest.h>

#include <string>

#include "boxsession.h"
#include "devicescript.h"
#include "util/stopwatch.h"

namespace {

// One row per firmware version and DETTYPE answer, with what the resulting set should hold; in the
// table LLCHI2 moves from 5 to 40 at 187, GAIN from 512 to 610 at 189, baseline is 190 only at 198
// and 199, the one-inch description starts at 211, offset1 becomes -3 at 228, POLYCORR 0.1 at 230,
// TRIGGER is 21 only with DETTYPE 4, and PTTHRESH 15 with ESCALE 0.48 at 242.
struct ReadCase {
    int version;
    // What the device answers to DETTYPE; expectType is what the set is expected to hold for it.
    int detectorType;  // DETTYPE answer
    int32_t expectType;
    int32_t expectBaseline;
    int32_t expectLlchi2;
    int32_t expectGain;
    int32_t expectOffset1;
    int32_t expectTrigger;
    double expectPolynomial0;
    int32_t expectPileUp;
    double expectEnergyScale;
    const char* expectDetector;
};

// The three detector descriptions the table expects; they differ in the head text and the HW Rev.
const char* kMcaPmt = "MCA (PMT+NaI), Rev 1.05, HW Rev 0, SN 4711";
const char* kMcaOneInch = "MCA (1\"-PMT+NaI), Rev 1.05, HW Rev 3, SN 4711";
const char* kSiPM4 = "SiPM+NaI, Rev 1.05, HW Rev 3, SN 4711";

// version, DETTYPE answer, then the set's detector type, baseline, LLCHI2,
// GAIN, ANOUTOFFSET1, TRIGGER, first POLYCORR coefficient, PTTHRESH, ESCALE
// and detector description.
const ReadCase kReadCases[] = {
    {186, 2, 2, 200, 5, 512, 0, 0, 0.0, 10, 0.5, kMcaPmt},
    {187, 2, 2, 200, 40, 512, 0, 0, 0.0, 10, 0.5, kMcaPmt},
    {188, 2, 2, 200, 40, 512, 0, 0, 0.0, 10, 0.5, kMcaPmt},
    {189, 2, 2, 200, 40, 610, 0, 0, 0.0, 10, 0.5, kMcaPmt},
    {197, 2, 2, 200, 40, 610, 0, 0, 0.0, 10, 0.5, kMcaPmt},
    {198, 2, 2, 190, 40, 610, 0, 0, 0.0, 10, 0.5, kMcaPmt},
    {199, 2, 2, 190, 40, 610, 0, 0, 0.0, 10, 0.5, kMcaPmt},
    {200, 2, 2, 200, 40, 610, 0, 0, 0.0, 10, 0.5, kMcaPmt},
    {210, 2, 2, 200, 40, 610, 0, 0, 0.0, 10, 0.5, kMcaPmt},
    {211, 2, 2, 200, 40, 610, 0, 0, 0.0, 10, 0.5, kMcaOneInch},
    {228, 2, 2, 200, 40, 610, -3, 0, 0.0, 10, 0.5, kMcaOneInch},
    {230, 2, 2, 200, 40, 610, -3, 0, 0.1, 10, 0.5, kMcaOneInch},
    {230, 4, 4, 200, 40, 610, -3, 21, 0.1, 10, 0.5, kSiPM4},
    {240, 2, 2, 200, 40, 610, -3, 0, 0.1, 10, 0.5, kMcaOneInch},
    {242, 2, 2, 200, 40, 610, -3, 0, 0.1, 15, 0.48, kMcaOneInch},
};

}  // namespace

// Each case starts a new session at its version, so the scripted reads, in the order
// ExpectedSystemReads gives for that version and detector type, must be asked for exactly.
TEST(ReadSystemParameters, ReadOrderAndValuesByFirmwareVersion) {
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + ", DETTYPE " + std::to_string(c.detectorType));
        // Only DETTYPE differs from the defaults, so every other difference between rows comes
        // from the version.
        DeviceValues values = DefaultDeviceValues();
        values["DETTYPE"] = std::to_string(c.detectorType);
        BoxSession session(c.version);
        session.ReadSystemParameters(ExpectedSystemReads(c.version, c.detectorType), values);
        const Vemo::SystemParameters* p = session.box->GetSystemParameters();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->detectorType, c.expectType);
        EXPECT_EQ(session.box->GetDetectorType(), c.expectType);
        EXPECT_EQ(p->baseline, c.expectBaseline);
        EXPECT_EQ(p->integralLowerLevel2, c.expectLlchi2);
        EXPECT_EQ(p->gain, c.expectGain);
        EXPECT_EQ(p->analogOutputOffset1, c.expectOffset1);
        EXPECT_EQ(p->trigger, c.expectTrigger);
        EXPECT_DOUBLE_EQ(p->polynomialCorrection[0], c.expectPolynomial0);
        EXPECT_EQ(p->pileUpThreshold, c.expectPileUp);
        EXPECT_DOUBLE_EQ(p->energyScale, c.expectEnergyScale);
        EXPECT_EQ(p->detectorDescription.utf8_string(), c.expectDetector);
        EXPECT_EQ(p->version, c.version);
        // An empty verdict means every scripted read was asked for and nothing else was sent.
        EXPECT_EQ(session.Close(), "");
    }
}

TEST(ReadSystemParameters, ScalesNetworkAndRawFields) {
    BoxSession session(242);
    // The FPGA revision 7 read here shows up at the end of the description checked below.
    session.ReadFirmwareVersion(7);
    const Stopwatch watch;
    session.ReadSystemParameters(ExpectedSystemReads(242));
    EXPECT_GE(watch.ElapsedMs(), Vemo::Box::kReadPauseMs);  // the device's pause after a full read
    // The expected values are the default device answers after conversion; the address fields come
    // back as text and DHCP as a bool.
    const Vemo::SystemParameters& p = *session.box->GetSystemParameters();
    EXPECT_DOUBLE_EQ(p.highVoltage, 850.1);
    EXPECT_DOUBLE_EQ(p.deadTime, 0.25);
    EXPECT_EQ(p.networkInterface, 0x123456);
    EXPECT_EQ(p.ipAddress, "192.168.1.20");
    EXPECT_EQ(p.netmask, "255.255.255.0");
    EXPECT_EQ(p.ipPort, 4010);
    EXPECT_FALSE(p.dhcp);
    EXPECT_EQ(p.integralLowerLevel, 30);
    EXPECT_EQ(p.detectorGain, 77);
    EXPECT_EQ(p.mGain, 600);
    EXPECT_EQ(p.detectorId, 12);
    EXPECT_EQ(p.backgroundA, 13);
    EXPECT_EQ(p.backgroundB, 250);
    EXPECT_EQ(p.analogOutputA, 1);
    EXPECT_EQ(p.analogOutputB, 2);
    EXPECT_EQ(p.smoothingA, 3);
    EXPECT_EQ(p.smoothingB, 4);
    EXPECT_EQ(p.analogOutputOffset2, 5);
    EXPECT_DOUBLE_EQ(p.polynomialCorrection[3], 0.04);
    EXPECT_EQ(p.description.utf8_string(), "Vemo Rev 2.42, SN 1234, FPGA Rev 7");
    EXPECT_EQ(session.box->GetDescription().utf8_string(), "Vemo Rev 2.42, SN 1234, FPGA Rev 7");
}

TEST(ReadSystemParameters, UnknownDetectorTypeGivesTypeZeroAndNoDescription) {
    DeviceValues values = DefaultDeviceValues();
    // DETTYPE 7 is none of the types the table uses, so the type drops to 0, the detector
    // description stays empty and the overall description ends at the serial number.
    values["DETTYPE"] = "7";
    BoxSession session(242);
    session.ReadSystemParameters(ExpectedSystemReads(242), values);
    EXPECT_EQ(session.box->GetDetectorType(), 0);
    EXPECT_EQ(session.box->GetSystemParameters()->detectorDescription, "");
    EXPECT_EQ(session.box->GetSystemParameters()->description.utf8_string(), "Vemo Rev 2.42, SN 1234");
}

TEST(ReadSystemParameters, MissingPileUpThresholdAndEnergyScaleGiveDefaults) {
    const std::string upToHead = ExpectedSystemReads(242);
    // Keeps the names before PTTHRESH so the default values answer them, then scripts an error for
    // PTTHRESH and a non-numeric ESCALE; both fall back to 10 and 0.5.
    const std::string withoutOptional = upToHead.substr(0, upToHead.find(" PTTHRESH"));
    BoxSession session(242);
    session.peer.Add(ReadTranscript(withoutOptional, DefaultDeviceValues()) +
                     "> ?PTTHRESH\n< =ERR=unknown\n> ?ESCALE\n< =ESCALE=x\n");
    session.box->ReadSystemParameters();
    EXPECT_EQ(session.box->GetSystemParameters()->pileUpThreshold, 10);
    EXPECT_DOUBLE_EQ(session.box->GetSystemParameters()->energyScale, 0.5);
}

TEST(ReadSystemParameters, FailureKeepsTheCurrentSet) {
    const std::string names = ExpectedSystemReads(242);
    BoxSession session(242);
    session.ReadSystemParameters(names);
    const Vemo::SystemParameters* before = session.box->GetSystemParameters();
    DeviceValues values = DefaultDeviceValues();
    // Three coefficients where the set holds at least four, so the read fails at POLYCORR.
    values["POLYCORR"] = "1,2,3";
    // " POLYCORR" is nine characters, so adding 9 to its position ends the script right after
    // POLYCORR and nothing later is asked for.
    const std::string upToPolynomial = names.substr(0, names.find(" POLYCORR") + 9);
    try {
        session.ReadSystemParameters(upToPolynomial, values);
        FAIL() << "short POLYCORR accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "polynomial coefficient read error");
    }
    // The same pointer shows the set was not replaced by the partial one, and the coefficient from
    // the first read is still 1.2.
    EXPECT_EQ(session.box->GetSystemParameters(), before);
    EXPECT_DOUBLE_EQ(before->polynomialCorrection[1], 1.2);
}

// Version 242 asks for six head parameters and gets the one-inch description; version 205 asks for
// only three and gets the PMT one, as the table does for versions below 211.
TEST(GetDetectorDescription, ReadsTheHeadOnItsOwn) {
    BoxSession session(242);
    std::string description;
    EXPECT_EQ(session.Run(ReadTranscript("DETTYPE DETSCINTI DETVER DETSERNO DETTYPE2 DETHWREV", DefaultDeviceValues()),
                          [&](Vemo::Box& box) { description = box.GetDetectorDescription().utf8_string(); }),
              "");
    EXPECT_EQ(description, kMcaOneInch);
    BoxSession old(205);
    EXPECT_EQ(old.Run(ReadTranscript("DETSCINTI DETVER DETSERNO", DefaultDeviceValues()),
                      [&](Vemo::Box& box) { description = box.GetDetectorDescription().utf8_string(); }),
              "");
    EXPECT_EQ(description, kMcaPmt);
}
