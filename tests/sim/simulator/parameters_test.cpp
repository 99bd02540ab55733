/*
 * Exercises the simulator's parameter table over the command port: every writable name read back
 * with the program's scaling, text and read-only names, names and ranges that depend on the
 * firmware version given with --fw, a level check on one detector type, and storage with SAVE
 * across a restart or from a damaged state file. The tables at the top pair each name with a value
 * in program units and a scale, or with the version range in which the name exists. The tests walk
 * these tables, starting a new simulator for each version or case where the version or mode must
 * differ.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lineclient.h"
#include "simprocess.h"
#include "tempdir.h"

namespace {

// Every parameter name the program uses, with a value in the program's units
// and the factor by which the program scales it for the device.
struct NumberCase {
    const char* name;
    double value;
    double scale;
};

const NumberCase kWritable[] = {
    {"IPPORT", 4011, 1},     {"DHCP", 0, 1},           {"DETVOLT", 850.06, 10},   {"DEADTIME", 0.5, 1000},
    {"LLCHI", 20, 1},        {"LLCHI2", 40, 1},        {"DETGAIN", 120, 1},       {"MGAIN", 600, 1},
    {"GAIN", 700, 1},        {"TRIGGER", 150, 1},      {"ESCALE", 0.75, 1e6},     {"ANOUTOFFSET1", -50, 1},
    {"ANOUTOFFSET2", 75, 1}, {"PTTHRESH", 12, 1},      {"LLCHA", 400, 1},         {"ULCHA", 900, 1},
    {"LLCHB", 100, 1},       {"ULCHB", 1500, 1},       {"BKGCHA", 0.005, 100},    {"BKGCHB", 12.34, 100},
    {"SMOOTHCHA", 5, 1},     {"SMOOTHCHB", 99, 1},     {"RANGECHA", 5000000, 1},  {"RANGECHB", 100, 1},
    {"ANOUTCHA", 0, 1},      {"ANOUTCHB", 1, 1},
};

const char* const kReadOnly[] = {"NIC", "POLYCORR", "DETTYPE", "DETID", "DETTYPE2",
                                 "DETHWREV", "DETSCINTI", "DETVER", "DETSERNO"};

// The program's rounding for scaled values: value x scale + 0.5, truncated;
// unscaled values travel as they are.
long DeviceValue(const NumberCase& c) {
    // Example: DETVOLT gives 850.06 × 10 + 0.5 = 8501.1, truncated to 8501, and BKGCHA gives 0.005
    // × 100 + 0.5, which truncates to 1. Unscaled values are only truncated.
    return c.scale == 1 ? static_cast<long>(c.value) : static_cast<long>(c.value * c.scale + 0.5);
}

std::string Value(const std::string& answer, const std::string& echo) {
    std::string prefix = "=" + echo + "=";
    // An answer without the expected echo comes back in angle brackets, so a failed comparison
    // shows the whole unexpected answer.
    return answer.rfind(prefix, 0) == 0 ? answer.substr(prefix.size()) : "<" + answer + ">";
}

// Firmware versions from which (and up to which) a name exists.
struct Gate {
    const char* name;
    int from;
    int upTo;  // 0: no upper limit
};

// Both limits are inclusive. LLCHI and DETVOLT, whose first version is 0, exist at every tested
// version and show that the other names are not refused for some other reason.
const Gate kGates[] = {
    {"LLCHI2", 187, 0},       {"DETGAIN", 188, 0},      {"MGAIN", 189, 0},    {"GAIN", 189, 0},
    {"BASELINE", 198, 199},   {"DETTYPE", 210, 0},      {"DETID", 211, 0},    {"DETTYPE2", 211, 0},
    {"DETHWREV", 211, 0},     {"ANOUTOFFSET1", 228, 0}, {"ANOUTOFFSET2", 228, 0}, {"POLYCORR", 230, 0},
    {"PTTHRESH", 242, 0},     {"ESCALE", 242, 0},       {"LLCHI", 0, 0},      {"DETVOLT", 0, 0},
};

}  // namespace

TEST(SimParameters, EveryNameReadsBackWhatWasWrittenWithItsScale) {
    SimProcess sim;
    LineClient c(sim.TcpPort());
    for (const auto& k : kWritable) {
        const std::string name = k.name;
        const long device = DeviceValue(k);
        const std::string set = "!" + name + " " + std::to_string(device);
        EXPECT_EQ(c.Ask(set), "=" + set.substr(1) + "=OK");
        const std::string read = Value(c.Ask("?" + name), name);
        EXPECT_EQ(read, std::to_string(device)) << name;
        // Converted back to program units, the device value lies within half a scaled step of the
        // original: 8501 / 10 = 850.1 against 850.06, a difference within 0.05.
        EXPECT_NEAR(std::stol(read) / k.scale, k.value, 0.5 / k.scale) << name;
    }
    EXPECT_EQ(c.Ask("?DETVOLT"), "=DETVOLT=8501");  // 850.06 V travels as 8501
    EXPECT_EQ(c.Ask("?BKGCHA"), "=BKGCHA=1");       // 0.005 cps travels as 1
}

TEST(SimParameters, TextParametersAndReadOnlyNames) {
    // Lenient: it asks for the device's "invalid value", which ends a strict run.
    SimProcess sim({"--polycorr", "0.1,1.02,-0.003,0", "--dettype", "4", "--detserno", "815"},
                   SimProcess::Mode::Lenient);
    LineClient c(sim.TcpPort());
    ExpectConversation(c, {
        Accepted("!IP 10.1.2.3"),
        {"?IP", "=IP=10.1.2.3"},
        Accepted("!NETMASK 255.255.0.0"),
        {"?NETMASK", "=NETMASK=255.255.0.0"},
        {"!IP 10.1.2", "=ERR=invalid value"},
        {"!IP 10.1.2.300", "=ERR=invalid value"},
        {"?POLYCORR", "=POLYCORR=0.1,1.02,-0.003,0"},
        {"?DETTYPE", "=DETTYPE=4"},
        {"?DETSERNO", "=DETSERNO=815"},
    });
    // Each read-only name answers a read with its own echo and refuses any write with "read only".
    for (const char* name : kReadOnly) {
        EXPECT_EQ(c.Ask(std::string("?") + name).rfind(std::string("=") + name + "=", 0), 0u) << name;
        EXPECT_EQ(c.Ask(std::string("!") + name + " 1"), "=ERR=read only") << name;
    }
}

TEST(SimParameters, VersionGatesAnswerErrBelowTheirVersion) {
    // The versions sit on both sides of every gate boundary. For example, BASELINE exists only
    // from 198 to 199, and it is tried at 197, 198, 199 and 200.
    const int versions[] = {186, 187, 188, 189, 197, 198, 199, 200, 209, 210, 211, 227, 228, 229, 230, 241, 242};
    for (int version : versions) {
        SimProcess sim({"--fw", std::to_string(version)});
        LineClient c(sim.TcpPort());
        for (const auto& g : kGates) {
            // Mirrors the table's meaning: the name exists inside [from, upTo], with upTo 0
            // meaning no upper limit.
            bool exists = version >= g.from && (g.upTo == 0 || version <= g.upTo);
            std::string answer = c.Ask(std::string("?") + g.name);
            if (exists)
                EXPECT_EQ(answer.rfind(std::string("=") + g.name + "=", 0), 0u) << g.name << " at " << version;
            else
                EXPECT_EQ(answer, "=ERR=unknown command") << g.name << " at " << version;
        }
    }
}

TEST(SimParameters, RangesFollowTheFirmwareVersion) {
    struct Case {
        int version;
        const char* command;
        bool accepted;
    };
    // Each pair brackets a limit that moves with the version. SMOOTHCHA allows at most 10 at 222,
    // 1 to 99 at 223 and 0 to 99 at 224. RANGECHB accepts 1000000 but not 5000000 at 224, and up
    // to 10000000 from 225. BASELINE allows 4095 but not 4096 at 199.
    const Case cases[] = {
        {222, "!SMOOTHCHA 10", true},  {222, "!SMOOTHCHA 11", false}, {223, "!SMOOTHCHA 99", true},
        {223, "!SMOOTHCHA 0", false},  {224, "!SMOOTHCHA 0", true},   {224, "!SMOOTHCHA 100", false},
        {224, "!RANGECHB 1000000", true}, {224, "!RANGECHB 5000000", false}, {225, "!RANGECHB 10000000", true},
        {225, "!RANGECHB 10000001", false}, {242, "!RANGECHA 99", false},
        {198, "!BASELINE 210", true},  {199, "!BASELINE 4095", true},  {199, "!BASELINE 4096", false},
    };
    for (const auto& k : cases) {
        // Lenient, because the refused cases would end a strict run.
        SimProcess sim({"--fw", std::to_string(k.version)}, SimProcess::Mode::Lenient);
        LineClient c(sim.TcpPort());
        const std::string command = k.command;
        // Splits at the first space: "!SMOOTHCHA 10" gives the name SMOOTHCHA and the value 10. An
        // accepted value must read back exactly as written.
        const std::string name = command.substr(1, command.find(' ') - 1);
        const std::string value = command.substr(command.find(' ') + 1);
        std::string expected = k.accepted ? "=" + command.substr(1) + "=OK" : "=ERR=value out of range";
        EXPECT_EQ(c.Ask(command), expected) << command << " at " << k.version;
        if (k.accepted) {
            EXPECT_EQ(c.Ask("?" + name), "=" + name + "=" + value) << k.version;
        }
    }
}

TEST(SimParameters, SipmHeadRefusesALowerLevelAboveTheUpperLevel) {
    // Detector type 1 refuses a lower level above the current upper level, so the upper level has
    // to be raised first.
    SimProcess sim({"--dettype", "1"});
    LineClient c(sim.TcpPort());
    ExpectConversation(c, {
        Accepted("!ULCHA 300"),
        {"!LLCHA 400", "=ERR=lower level above upper level"},
        Accepted("!ULCHA 900"),  // the program's order for this head
        Accepted("!LLCHA 400"),
    });

    SimProcess pmt;  // detector type 2 does not check
    LineClient p(pmt.TcpPort());
    ExpectConversation(p, {Accepted("!ULCHA 300"), Accepted("!LLCHA 400")});
}

TEST(SimParameters, SaveKeepsStoredValuesAcrossARestartAndUnsavedOnesAreLost) {
    SimProcess sim({}, SimProcess::Mode::Lenient);  // it asks for a refused SAVE 0
    {
        LineClient c(sim.TcpPort());
        // Each SAVE stores a group: 4 kept LLCHA, 1 kept IP, and 6 kept both DETVOLT and PTTHRESH.
        // The argument 0 is refused, as is 8 in the error test.
        ExpectConversation(c, {
            Accepted("!LLCHA 400"),
            Accepted("!SAVE 4"),
            Accepted("!IP 10.9.8.7"),
            Accepted("!SAVE 1"),
            Accepted("!DETVOLT 7500"),
            Accepted("!PTTHRESH 20"),
            Accepted("!SAVE 6"),  // system and operational groups
            Accepted("!ULCHA 999"),  // never saved
            {"!SAVE 0", "=ERR=value out of range"},
        });
    }
    // The state file holds NAME=VALUE lines.
    EXPECT_NE(ReadFileText(sim.StateFile()).find("LLCHA=400"), std::string::npos);
    sim.Restart();
    LineClient c(sim.TcpPort());
    // After the restart the saved values come back, and ULCHA shows 710 again, the value it also
    // has when the file gives none. STATUS 0 shows that the file was read without damage.
    ExpectConversation(c, {
        {"?LLCHA", "=LLCHA=400"},
        {"?IP", "=IP=10.9.8.7"},
        {"?DETVOLT", "=DETVOLT=7500"},
        {"?PTTHRESH", "=PTTHRESH=20"},
        {"?ULCHA", "=ULCHA=710"},
        {"?STATUS", "=STATUS=0"},
    });
}

TEST(SimParameters, DamagedStateFileIsReportedUntilTheNextSave) {
    TempDir dir;
    std::string state = dir / "state.txt";
    // One readable line, one value that is no number, and one line that is no NAME=VALUE at all.
    WriteFileText(state, "LLCHA=450\nULCHA=banana\nthis is no line\n");
    SimProcess sim({"--state", state});
    LineClient c(sim.TcpPort());
    // STATUS 32768 is 0x8000, one of the bits that INIT leaves in place. SAVE 7 rewrites the file
    // and clears it.
    ExpectConversation(c, {
        {"?LLCHA", "=LLCHA=450"},  // the readable lines are used
        {"?ULCHA", "=ULCHA=710"},
        {"?STATUS", "=STATUS=32768"},
        Accepted("!SAVE 7"),
        {"?STATUS", "=STATUS=0"},
    });
}
