// The configuration report's content: sections, items per detector head and
// firmware version, value formats, analog output names and the plain text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/vemo/systemparameters.h"
#include "report/configurationreport.h"

namespace {

// A fixed time makes the date line exact: 12/13/26 16:47:05, month first with a two-digit year.
const wxDateTime kNow(13, wxDateTime::Dec, 2026, 16, 47, 5);

// Only type and version vary between cases; all other fields are fixed, so each case shows how
// those two alone change the report.
Vemo::SystemParameters System(int type, int version) {
    Vemo::SystemParameters p;
    p.detectorType = type;
    p.version = version;
    p.description = "Vemo Rev 2.30, SN 4321";
    p.detectorDescription = "SiPM+Plastic, Rev 1.05, HW Rev 3, SN 4711";
    // Only the low three bytes appear in the MAC text, after a fixed prefix. 0x00123456 ends in
    // 12:34:56, and 0x7FABCDEF ends in AB:CD:EF, so the top byte is ignored. Zero gives
    // "undefined".
    p.networkInterface = 0x00123456;
    p.ipAddress = "192.168.1.20";
    p.netmask = "255.255.255.0";
    p.ipPort = 4010;
    p.dhcp = false;
    p.highVoltage = 812.5;
    p.detectorGain = 17;
    p.integralLowerLevel = 30;
    p.baseline = 190;
    p.pileUpThreshold = 12;
    p.trigger = 9;
    p.deadTime = 0.25;
    return p;
}

// Channel fields as the report prints them: enable, window lower and upper level in keV,
// background in cps, smoothing in s, and analog range in cps/V.
OpParameters Channels(bool enableA, bool enableB) {
    OpParameters c;
    c[0] = OpParameters::Channel{enableA, 100, 300, 1.5, 2, 5000};
    // A background of 0.005 is expected printed with two decimals, as 0.01.
    c[1] = OpParameters::Channel{enableB, 30, 2000, 0.005, 10, 1000};
    return c;
}

// Label and value are joined with "|" so a whole section compares as one vector. An item with an
// empty label and value becomes "|".
std::vector<std::string> Lines(const Report::Section& section) {
    std::vector<std::string> lines;
    for (const Report::Item& item : section.items)
        lines.push_back((item.label + "|" + item.value).utf8_string());
    return lines;
}

// at() throws when the section is missing, so the test fails with an exception instead of reading
// past the end.
std::vector<std::string> Section(const Report::Document& document, size_t index) {
    return Lines(document.Sections().at(index));
}

}  // namespace

TEST(ConfigurationReport, SectionsInOrder) {
    const auto report = Report::BuildConfigurationReport(System(2, 242), Channels(true, true), "MCA", kNow);
    EXPECT_EQ(report->Title(), "Vemo Configuration");
    EXPECT_EQ(report->ValueColumn(), 200);
    std::vector<std::string> titles;
    for (const Report::Section& s : report->Sections())
        titles.push_back(s.title.utf8_string());
    EXPECT_EQ(titles, (std::vector<std::string>{"", "TCP/IP Configuration", "Detector Configuration",
                                                "Channel A Parameters", "Channel B Parameters"}));
    // The 51 dots are the blank left for a hand-written entry.
    const std::string dots(51, '.');
    EXPECT_EQ(Section(*report, 0),
              (std::vector<std::string>{"Software:|Vemo Control Rev. 1.2.0", "Device:|Vemo Rev 2.30, SN 4321",
                                        "Detector:|SiPM+Plastic, Rev 1.05, HW Rev 3, SN 4711",
                                        "Date:|12/13/26 16:47:05", "|", "Operator Name:|" + dots, "|",
                                        "Signature:|" + dots}));
    EXPECT_EQ(Section(*report, 1),
              (std::vector<std::string>{"MAC Address:|3E:91:5B:12:34:56", "Dynamic IP Address:|No",
                                        "IP Port:|4010", "Static IP Address:|192.168.1.20",
                                        "Static Netmask:|255.255.255.0"}));
}

TEST(ConfigurationReport, IdentityWithoutDescriptionsAndNetworkVariants) {
    Vemo::SystemParameters system = System(2, 242);
    // With empty descriptions the Device and Detector lines are left out, not printed empty.
    system.description.clear();
    system.detectorDescription.clear();
    system.networkInterface = 0;
    system.dhcp = true;
    const auto report = Report::BuildConfigurationReport(system, Channels(true, true), "", kNow);
    const std::string dots(51, '.');
    EXPECT_EQ(Section(*report, 0),
              (std::vector<std::string>{"Software:|Vemo Control Rev. 1.2.0", "Date:|12/13/26 16:47:05", "|",
                                        "Operator Name:|" + dots, "|", "Signature:|" + dots}));
    EXPECT_EQ(Section(*report, 1).at(0), "MAC Address:|undefined");
    EXPECT_EQ(Section(*report, 1).at(1), "Dynamic IP Address:|Yes");
    EXPECT_EQ(Report::MacAddressText(0x7FABCDEF), "3E:91:5B:AB:CD:EF");
}

// The table expects Baseline for types 0 and 2 only at versions 198 and 199. Type 4 shows voltage
// and Detector Trigger but no gain. Types 1 and 3 show only the head name and dead time, which
// keeps three decimals.
TEST(ConfigurationReport, DetectorItemsPerHeadAndFirmware) {
    const std::string volt = "Detector Voltage:|812.5 V", gain = "Detector Gain:|17",
                      llchi = "LL Integral Channel:|30 keV", base = "Baseline:|190",
                      pt = "Pulse Trigger Threshold:|12", trig = "Detector Trigger:|9",
                      dead = "Dead Time:|0.250 \xC2\xB5s", head = "Detector:|Head";
    struct Case {
        int type;
        int version;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {2, 198, {head, volt, gain, llchi, base, pt, dead}},
        {2, 199, {head, volt, gain, llchi, base, pt, dead}},
        {2, 200, {head, volt, gain, llchi, pt, dead}},
        {2, 197, {head, volt, gain, llchi, pt, dead}},
        {0, 198, {head, volt, gain, llchi, base, pt, dead}},
        {0, 242, {head, volt, gain, llchi, pt, dead}},
        {4, 230, {head, volt, trig, dead}},
        {4, 198, {head, volt, trig, dead}},
        {1, 242, {head, dead}},
        {3, 198, {head, dead}},
    };
    for (const Case& c : cases) {
        const auto report = Report::BuildConfigurationReport(System(c.type, c.version), Channels(true, true), "Head", kNow);
        EXPECT_EQ(Section(*report, 2), c.lines) << "type " << c.type << " version " << c.version;
    }
}

// Types 3 and 4 drop the energy window line. Enabled channels take AnOut numbers in order, so with
// A off, channel B is AnOut 1; a disabled channel's output is Off.
TEST(ConfigurationReport, ChannelItemsAndOutputNames) {
    struct Case {
        int type;
        bool a, b;
        std::vector<std::string> channelA, channelB;
    };
    const std::string windowA = "Energy Window:|100 .. 300 keV", windowB = "Energy Window:|30 .. 2000 keV";
    const std::string bkgA = "Background:|1.50 cps", bkgB = "Background:|0.01 cps";
    const std::string rest[2][2] = {{"Smoothing:|2 s", "Analog range:|5000 cps/V"},
                                    {"Smoothing:|10 s", "Analog range:|1000 cps/V"}};
    const Case cases[] = {
        {2, true, true, {windowA, bkgA, rest[0][0], rest[0][1], "Output:|AnOut 1"},
         {windowB, bkgB, rest[1][0], rest[1][1], "Output:|AnOut 2"}},
        {2, false, true, {windowA, bkgA, rest[0][0], rest[0][1], "Output:|Off"},
         {windowB, bkgB, rest[1][0], rest[1][1], "Output:|AnOut 1"}},
        {0, true, false, {windowA, bkgA, rest[0][0], rest[0][1], "Output:|AnOut 1"},
         {windowB, bkgB, rest[1][0], rest[1][1], "Output:|Off"}},
        {1, false, false, {windowA, bkgA, rest[0][0], rest[0][1], "Output:|Off"},
         {windowB, bkgB, rest[1][0], rest[1][1], "Output:|Off"}},
        {3, true, true, {bkgA, rest[0][0], rest[0][1], "Output:|AnOut 1"},
         {bkgB, rest[1][0], rest[1][1], "Output:|AnOut 2"}},
        {4, true, true, {bkgA, rest[0][0], rest[0][1], "Output:|AnOut 1"},
         {bkgB, rest[1][0], rest[1][1], "Output:|AnOut 2"}},
    };
    for (const Case& c : cases) {
        const auto report = Report::BuildConfigurationReport(System(c.type, 242), Channels(c.a, c.b), "", kNow);
        EXPECT_EQ(Section(*report, 3), c.channelA) << "type " << c.type << c.a << c.b;
        EXPECT_EQ(Section(*report, 4), c.channelB) << "type " << c.type << c.a << c.b;
    }
}

// Expected plain text: the title, then a blank line; an empty section title adds no line of its
// own. Each later line of a value is indented by the label's length plus two, and an empty line
// within a value stays empty. An item with an empty label and value is a blank line, and an empty
// value leaves nothing after the colon.
TEST(ReportPlainText, TitleSectionsAndIndentedFurtherLines) {
    Report::Document document("Vemo Configuration");
    document.AddSection("");
    document.AddItem("Software", "Vemo Control");
    document.AddItem("", "");
    document.AddItem("Note", "first\nsecond");
    document.AddItem("Gap", "a\n\nb");
    document.AddItem("Empty", "");
    document.AddSection("Detector Configuration");
    document.AddItem("Dead Time", wxString::FromUTF8("0.250 \xC2\xB5s"));
    EXPECT_EQ(Report::PlainText(document).utf8_string(),
              "Vemo Configuration\n"
              "\n"
              "Software: Vemo Control\n"
              "\n"
              "Note: first\n"
              "      second\n"
              "Gap: a\n"
              "\n"
              "     b\n"
              "Empty:\n"
              "\n"
              "Detector Configuration\n"
              "Dead Time: 0.250 \xC2\xB5s\n");
}
