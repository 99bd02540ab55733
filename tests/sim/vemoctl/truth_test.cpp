// What vemoctl says about the device is what the device holds: a value the
// device refuses is never reported as set, and a change that fails part way
// is put back and says so. Checked on the wire and against the simulator's
// working and stored values.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "simprocess.h"
#include "vemoctlrun.h"
#include "wiretap.h"

namespace {

// The writes of a conversation (what changes a setting), without the
// closing sequence and the watchdog's.
std::string Writes(const std::string& wire) {
    std::istringstream in(wire);
    std::string writes;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("!", 0) == 0 && line.rfind("!SR ", 0) != 0 && line.rfind("!DIAG ", 0) != 0 &&
            line.rfind("!WATCHDOG ", 0) != 0)
            writes += line + "\n";
    return writes;
}

struct Held {
    const char* name;
    const char* working;  // device units
    const char* saved;
};

void ExpectHeld(SimProcess& sim, const std::vector<Held>& held) {
    for (const Held& h : held) {
        EXPECT_EQ(sim.Control(std::string("param ") + h.name), std::string("OK ") + h.working) << h.name;
        EXPECT_EQ(sim.Control(std::string("saved ") + h.name), std::string("OK ") + h.saved) << h.name;
    }
}

struct SetCase {
    const char* what;
    std::vector<std::string> simArgs;
    std::vector<std::string> assignments;
    std::string writes;  // on the wire, in order
    std::string err;     // the whole of standard error
    std::vector<Held> held;
};

}  // namespace

// A value outside its row's limits is refused before anything is sent, the
// fields that had none (PTTHRESH, DETGAIN) included; a value the device
// refuses is an error with the device's reason, and what was sent before it
// is put back, working and stored values alike.
TEST(VemoctlTruth, ASetThatFailsChangesNothingAndSaysWhy) {
    const SetCase cases[] = {
        {"PTTHRESH beyond its limit", {}, {"PTTHRESH=5000"}, "", "PTTHRESH: Number must be in range 0..1000\n",
         {{"PTTHRESH", "10", "10"}}},
        {"DETGAIN beyond its limit after network and voltage",
         {},
         {"IPPORT=4011", "DETVOLT=650", "DETGAIN=5000"},
         "",
         "DETGAIN: Number must be in range 0..4095\n",
         {{"IPPORT", "4010", "4010"}, {"DETVOLT", "7000", "7000"}, {"DETGAIN", "100", "100"}}},
        {"the device refuses PTTHRESH",
         {"--fault", "err-param PTTHRESH"},
         {"PTTHRESH=20"},
         "!PTTHRESH 20\n",
         "The device refused PTTHRESH 20: simulated failure.\n\nNothing else was changed on the device.\n",
         {{"PTTHRESH", "10", "10"}}},
        {"the device refuses PTTHRESH, the voltage goes through",
         {"--fault", "err-param PTTHRESH"},
         {"DETVOLT=650", "PTTHRESH=20"},
         "!DETVOLT 6500\n!PTTHRESH 20\n!SAVE 2\n",
         "The device refused PTTHRESH 20: simulated failure.\n\nThe other settings were written and saved: "
         "DETVOLT.\n",
         {{"PTTHRESH", "10", "10"}, {"DETVOLT", "6500", "6500"}}},
        {"the device refuses ESCALE",
         {"--fault", "err-param ESCALE"},
         {"ESCALE=0.6"},
         "!ESCALE 600000\n",
         "The device refused ESCALE 600000: simulated failure.\n\nNothing else was changed on the device.\n",
         {{"ESCALE", "500000", "500000"}}},
        {"the device refuses DETGAIN: network and voltage are put back",
         {"--fault", "err-param DETGAIN write"},
         {"IPPORT=4011", "DETVOLT=650", "DETGAIN=4000"},
         "!IPPORT 4011\n!SAVE 1\n!DETVOLT 6500\n!DETGAIN 4000\n!DETVOLT 7000\n!IPPORT 4010\n!SAVE 1\n",
         "The device refused DETGAIN 4000: simulated failure.\n\nThe settings sent before were put back: nothing "
         "was changed on the device.\n",
         {{"IPPORT", "4010", "4010"}, {"DETVOLT", "7000", "7000"}, {"DETGAIN", "100", "100"}}},
        {"a channel setting refused: the system part is put back too",
         {"--fault", "err-param RANGECHB write"},
         {"DETVOLT=650", "BKGCHA=3"},
         "!DETVOLT 6500\n!SAVE 2\n!LLCHA 620\n!ULCHA 710\n!BKGCHA 300\n!SMOOTHCHA 1\n!RANGECHA 1000\n!LLCHB 50\n"
         "!ULCHB 2000\n!BKGCHB 0\n!SMOOTHCHB 1\n!RANGECHB 10000\n!BKGCHA 0\n!DETVOLT 7000\n!SAVE 2\n",
         "The device refused RANGECHB 10000: simulated failure.\n\nThe settings sent before were put back: nothing "
         "was changed on the device.\n",
         {{"DETVOLT", "7000", "7000"}, {"BKGCHA", "0", "0"}}},
        {"a SiPM head refuses a lower level above its upper one, with its reason",
         {"--dettype", "1"},
         {"LLCHA=800"},
         "!ULCHA 710\n!LLCHA 800\n",
         "The device refused LLCHA 800: lower level above upper level.\n\nNothing was changed on the device.\n",
         {{"LLCHA", "620", "620"}, {"ULCHA", "710", "710"}}},
        // Shrunk by the model-based test from a sequence whose put-back was
        // taken out: a network change, then a channel value the device refuses.
        {"an address and a refused channel level: the address is put back and saved again",
         {"--fault", "err-param LLCHB write"},
         {"LLCHB=0", "IP=10.0.0.1"},
         "!IP 10.0.0.1\n!SAVE 1\n!LLCHA 620\n!ULCHA 710\n!BKGCHA 0\n!SMOOTHCHA 1\n!RANGECHA 1000\n!LLCHB 0\n"
         "!IP 192.168.1.20\n!SAVE 1\n",
         "The device refused LLCHB 0: simulated failure.\n\nThe settings sent before were put back: nothing was "
         "changed on the device.\n",
         {{"IP", "192.168.1.20", "192.168.1.20"}, {"LLCHB", "50", "50"}}},
        {"a garbled answer: carried out, then put back",
         {"--fault", "garbage-answer !DETVOLT"},
         {"DETVOLT=650", "DETGAIN=120"},
         "!DETVOLT 6500\n!DETVOLT 7000\n",
         "Error with command 'DETVOLT 6500'\n\nThe settings sent before were put back: nothing was changed on the "
         "device.\n",
         {{"DETVOLT", "7000", "7000"}, {"DETGAIN", "100", "100"}}},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.what);
        SimProcess sim(c.simArgs);
        WireTap tap(sim.TcpPort());
        std::vector<std::string> args = {"set"};
        args.insert(args.end(), c.assignments.begin(), c.assignments.end());
        const ToolResult result = Vemoctl(OverPort(tap.Port(), args));
        EXPECT_EQ(result.code, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(Writes(tap.Sent()), c.writes);
        ExpectHeld(sim, c.held);
    }
}
