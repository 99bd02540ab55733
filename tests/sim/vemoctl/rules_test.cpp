// vemoctl refuses what the program's dialogs refuse, opens the device as the
// program does and keeps the detector head's rules; checked on the wire.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scriptedpeer.h"
#include "simprocess.h"
#include "tempdir.h"
#include "vemoctlrun.h"
#include "wiretap.h"

namespace {

// Any command that changes a setting: a parameter write or a save.
bool HasWrite(const std::string& wire, const std::string& name) {
    // The trailing space keeps names apart: "!LLCHI2 2000" is no write of LLCHI, "!SAVE 1" is one
    // of SAVE, and a "?" read never counts.
    return wire.find("!" + name + " ") != std::string::npos;
}

// A compact file with no declaration or whitespace. Channel 0's window is 400..600, above the
// 100..300 that the SiPM test starts the device with.
const char kWindowFile[] =
    "<TeskParameters device=\"Vemo\">"
    "<channel index=\"0\"><lowerLevel value=\"400\"/><upperLevel value=\"600\"/><bkg value=\"0\"/>"
    "<smooth value=\"1\"/><range value=\"1000\"/><enable value=\"1\"/></channel>"
    "<channel index=\"1\"><lowerLevel value=\"30\"/><upperLevel value=\"2000\"/><bkg value=\"0\"/>"
    "<smooth value=\"1\"/><range value=\"1000\"/><enable value=\"1\"/></channel>"
    "</TeskParameters>";

}  // namespace

TEST(VemoctlRules, ValuesTheDialogRefusesAreRefusedWithItsTextAndNothingIsSent) {
    SimProcess sim;
    WireTap tap(sim.TcpPort());
    struct Case {
        const char* assignment;
        const char* name;
        const char* err;
    };
    // Values just past each edge: DETVOLT 1200.1, IPPORT 0 and 70000, LLCHI 4 against 5, an octet
    // of 256 and a mask of three parts.
    const Case cases[] = {
        {"DETVOLT=5000", "DETVOLT", "DETVOLT: Number must be in range 0.0..1200.0"},
        {"DETVOLT=1200.1", "DETVOLT", "DETVOLT: Number must be in range 0.0..1200.0"},
        {"DEADTIME=-5", "DEADTIME", "DEADTIME: Number must be in range 0.000..100.000"},
        {"IPPORT=70000", "IPPORT", "IPPORT: Number must be in range 1..65535"},
        {"IPPORT=0", "IPPORT", "IPPORT: Number must be in range 1..65535"},
        {"LLCHI=4", "LLCHI", "LLCHI: Number must be in range 5..2000"},
        {"IP=x", "IP", "IP: Invalid IP address"},
        {"NETMASK=1.2.3", "NETMASK", "NETMASK: Invalid IP address"},
        {"IP=1.2.3.256", "IP", "IP: Invalid IP address"},
    };
    for (const Case& c : cases) {
        // The valid BKGCHA=3 shares the line with the bad value, so the whole line must be checked
        // before any of it is written.
        const ToolResult result = Vemoctl(OverPort(tap.Port(), {"set", "BKGCHA=3", c.assignment}));
        EXPECT_EQ(result.code, 1) << c.assignment << ": " << result.err;
        EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    }
    const std::string wire = tap.Sent();
    // Checked against the wire gathered over every case, once the loop is done.
    for (const Case& c : cases)
        EXPECT_FALSE(HasWrite(wire, c.name)) << c.name << " reached the device";
    EXPECT_FALSE(HasWrite(wire, "SAVE"));
    EXPECT_FALSE(HasWrite(wire, "BKGCHA")) << "a refused line sends none of its values";
}

TEST(VemoctlRules, TheEdgesOfTheRangesAreSent) {
    SimProcess sim;
    WireTap tap(sim.TcpPort());
    const ToolResult result = Vemoctl(OverPort(tap.Port(), {"set", "DETVOLT=1200", "IPPORT=65535"}));
    ASSERT_EQ(result.code, 0) << result.err;
    const std::string wire = tap.Sent();
    // The IPPORT write must be followed at once by "!SAVE 1".
    EXPECT_NE(wire.find("!IPPORT 65535\n!SAVE 1\n"), std::string::npos) << wire;
    // DETVOLT goes on the wire in tenths: 1200 becomes 12000.
    EXPECT_NE(wire.find("!DETVOLT 12000\n"), std::string::npos) << wire;
    EXPECT_NE(wire.find("!SAVE 2\n"), std::string::npos) << wire;
}

TEST(VemoctlRules, AHeadWithoutHighVoltageIsNotOfferedOne) {
    // A type 3 head: set, get and show must all leave out DETVOLT and LLCHI, while DEADTIME is
    // still shown.
    SimProcess sim({"--dettype", "3"});
    WireTap tap(sim.TcpPort());
    for (const char* assignment : {"DETVOLT=700", "LLCHI=100"}) {
        const ToolResult result = Vemoctl(OverPort(tap.Port(), {"set", assignment}));
        EXPECT_EQ(result.code, 1) << assignment;
        EXPECT_NE(result.err.find("is not offered by the detector head (type 3)"), std::string::npos) << result.err;
    }
    const ToolResult get = Vemoctl(OverPort(tap.Port(), {"get", "DETVOLT"}));
    EXPECT_EQ(get.code, 1) << "get offers what set offers";
    const ToolResult show = Vemoctl(OverPort(tap.Port(), {"show"}));
    ASSERT_EQ(show.code, 0) << show.err;
    EXPECT_EQ(show.out.find("DETVOLT="), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("DEADTIME="), std::string::npos) << show.out;
    EXPECT_FALSE(HasWrite(tap.Sent(), "DETVOLT"));
    EXPECT_FALSE(HasWrite(tap.Sent(), "LLCHI"));
}

TEST(VemoctlRules, PortZeroIsUsage) {
    // Port 0 is refused as usage (exit 2) before the loopback host is contacted.
    const ToolResult result = Vemoctl({"--host", "127.0.0.1", "--port", "0", "identify"});
    EXPECT_EQ(result.code, 2);
    EXPECT_NE(result.err.find("The port must be in range 1..65535."), std::string::npos) << result.err;
}

TEST(VemoctlRules, ADeviceOfAnotherKindIsRefusedBeforeAnyWrite) {
    TempDir tmp;
    WriteFileText(tmp / "window.par", kWindowFile);
    const std::vector<std::vector<std::string>> commands = {
        {"set", "DETVOLT=700"}, {"params", "load", tmp / "window.par"}, {"params", "save", tmp / "out.par"}};
    for (const auto& command : commands) {
        // The probe identifies the device as the program does and, finding no
        // Vemo, hangs up; the device search reports it as no device found.
        ScriptedPeer peer(
            "> !SR 0\n< =SR 0=OK\n> !DIAG 0\n< =DIAG 0=OK\n> ?DEV\n< =DEV=OTHER\n> ?VER\n< =VER=105\n"
            "> ?SN\n< =SN=9\n");
        const ToolResult result = Vemoctl(OverPort(peer.Port(), command));
        EXPECT_EQ(result.code, 1) << command.front();
        EXPECT_NE(result.err.find("No Vemo device answered"), std::string::npos) << result.err;
        // Received() shows what the tool sent when Finish() reports anything.
        EXPECT_EQ(peer.Finish(), "") << command.front() << ": " << peer.Received();
    }
    EXPECT_FALSE(std::filesystem::exists(tmp / "out.par"));
}

TEST(VemoctlRules, LoadOnTheFirstSiPMHeadRaisesTheUpperLevelFirst) {
    // LLCHA 400 from the file is above the current ULCHA of 300, so ULCHA=600 must reach the wire
    // before LLCHA=400.
    SimProcess sim({"--dettype", "1", "--param", "LLCHA=100", "--param", "ULCHA=300"});
    WireTap tap(sim.TcpPort());
    TempDir tmp;
    WriteFileText(tmp / "window.par", kWindowFile);
    const ToolResult result = Vemoctl(OverPort(tap.Port(), {"params", "load", tmp / "window.par"}));
    ASSERT_EQ(result.code, 0) << result.err;
    const std::string wire = tap.Sent();
    const size_t upper = wire.find("!ULCHA 600\n");
    const size_t lower = wire.find("!LLCHA 400\n");
    ASSERT_NE(upper, std::string::npos) << wire;
    ASSERT_NE(lower, std::string::npos) << wire;
    // Positions within the wire: the upper-level write must come first.
    EXPECT_LT(upper, lower);
    EXPECT_EQ(Param(sim, "LLCHA"), "OK 400");
    EXPECT_EQ(Param(sim, "ULCHA"), "OK 600");
}

// The ten writable system fields that had no limits: each refuses a value
// beyond the device's range with its text (the simulator runs strict, so
// one that reached the device would end it) and takes the range's end.
TEST(VemoctlRules, EveryWritableSystemFieldKeepsTheDevicesRange) {
    struct Case {
        std::vector<std::string> simArgs;  // a firmware or head that has the field
        const char* beyond;
        const char* err;
        const char* edge;
        const char* edgeOnWire;
    };
    // Each field is tested one step past one end of its range, then at an end, sometimes the other
    // one: MGAIN takes 0, ANOUTOFFSET1 crosses high but takes -10000. BASELINE needs --fw 198 and
    // TRIGGER needs head type 4.
    const Case cases[] = {
        {{}, "LLCHI2=4", "LLCHI2: Number must be in range 5..2000", "LLCHI2=2000", "!LLCHI2 2000"},
        {{}, "DETGAIN=4096", "DETGAIN: Number must be in range 0..4095", "DETGAIN=4095", "!DETGAIN 4095"},
        {{}, "MGAIN=5000", "MGAIN: Number must be in range 0..4095", "MGAIN=0", "!MGAIN 0"},
        {{}, "GAIN=-1", "GAIN: Number must be in range 0..4095", "GAIN=4095", "!GAIN 4095"},
        {{"--fw", "198"}, "BASELINE=4096", "BASELINE: Number must be in range 0..4095", "BASELINE=4095",
         "!BASELINE 4095"},
        {{}, "ANOUTOFFSET1=10001", "ANOUTOFFSET1: Number must be in range -10000..10000", "ANOUTOFFSET1=-10000",
         "!ANOUTOFFSET1 -10000"},
        {{}, "ANOUTOFFSET2=-10001", "ANOUTOFFSET2: Number must be in range -10000..10000", "ANOUTOFFSET2=10000",
         "!ANOUTOFFSET2 10000"},
        {{"--dettype", "4"}, "TRIGGER=4096", "TRIGGER: Number must be in range 0..4095", "TRIGGER=4095",
         "!TRIGGER 4095"},
        {{}, "PTTHRESH=1001", "PTTHRESH: Number must be in range 0..1000", "PTTHRESH=1000", "!PTTHRESH 1000"},
        {{}, "ESCALE=10.000001", "ESCALE: Number must be in range 0.000001..10.000000", "ESCALE=10",
         "!ESCALE 10000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beyond);
        // A fresh simulator and tap per case, so tap.Sent() holds only this case's traffic.
        SimProcess sim(c.simArgs);
        WireTap tap(sim.TcpPort());
        const ToolResult refused = Vemoctl(OverPort(tap.Port(), {"set", c.beyond}));
        EXPECT_EQ(refused.code, 1);
        EXPECT_EQ(refused.err, std::string(c.err) + "\n");
        // The field name is the text before '=', e.g. "ESCALE" from "ESCALE=10.000001".
        const std::string name = std::string(c.beyond).substr(0, std::string(c.beyond).find('='));
        EXPECT_FALSE(HasWrite(tap.Sent(), name)) << tap.Sent();
        const ToolResult edge = Vemoctl(OverPort(tap.Port(), {"set", c.edge}));
        EXPECT_EQ(edge.code, 0) << edge.err;
        // The same tap gathers both runs. The trailing newline keeps a longer value such as
        // "!DETGAIN 40950" from matching.
        EXPECT_NE(tap.Sent().find(std::string(c.edgeOnWire) + "\n"), std::string::npos) << tap.Sent();
    }
}
