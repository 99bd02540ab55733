// A change of the device's settings as a whole: on a scripted device that
// refuses a value, garbles an answer or refuses a put-back, what goes on the
// wire (the put-back last first, the saves again), what the report says of
// each step and what the user is told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boxsession.h"
#include "devicescript.h"
#include "session/devicewrite.h"

using script::Write;

namespace {

using Outcome = WriteReport::Outcome;

// The previous value is what a put-back sends. keepGoing marks a step whose refusal does not stop
// the rest of the plan: later steps still go out, and only the save listing that setting is left
// out.
WriteStep Value(const char* name, int32_t value, int32_t previous, bool keepGoing = false) {
    WriteStep step = NumberStep(name, value, previous);
    step.keepGoing = keepGoing;
    return step;
}

// A text step for the address, with previousText as the value a put-back sends.
WriteStep Address(const char* value, const char* previous) {
    WriteStep step;
    step.kind = WriteStep::Kind::Text;
    step.name = "IP";
    step.text = value;
    step.previousText = previous;
    return step;
}

// The device answers "=ERR=reason" instead of the echo, which counts as a refusal and carries the
// reason into the message.
std::string Refused(const std::string& command, const std::string& reason) {
    return "> !" + command + "\n< =ERR=" + reason + "\n";
}

// An answer that matches no echo form leaves it open whether the command took effect.
std::string Garbled(const std::string& command) {
    return "> !" + command + "\n< X?3%garbage~\n";
}

// There is one outcome per plan step, in plan order, and the transcript holds every line
// exchanged, put-backs included.
struct Case {
    const char* what;
    WritePlan plan;
    std::string transcript;
    std::vector<Outcome> outcomes;
    const char* told;  // nullptr: the change went through
};

}  // namespace

// When a step fails, the steps already sent are put back in reverse order and later steps are
// NotSent. After a refused SAVE 2, DETVOLT and then IPPORT go back, and SAVE 1 is sent again
// because its stored copy held the new IPPORT. A garbled step is put back too. A step whose value
// equals its previous one (LLCHA 620/620) is not written again yet counts as PutBack. A refused
// put-back leaves the step InForce, and a garbled one makes it Uncertain; either way the remaining
// put-backs still go out.
TEST(RunWrite, AFailedChangeIsPutBackAndToldAsItEnds) {
    const Case cases[] = {
        {"every value taken",
         {Address("10.0.0.9", "192.168.1.20"), SaveStep(1, {"IP"}), Value("DETVOLT", 6500, 7000), SaveStep(2, {"DETVOLT"})},
         Write("IP", "10.0.0.9") + Write("SAVE", "1") + Write("DETVOLT", "6500") + Write("SAVE", "2"),
         {Outcome::InForce, Outcome::InForce, Outcome::InForce, Outcome::InForce},
         nullptr},
        {"a refused value: the one before goes back",
         {Value("DETVOLT", 6500, 7000), Value("DETGAIN", 4000, 100), Value("MGAIN", 600, 512), SaveStep(2, {})},
         Write("DETVOLT", "6500") + Refused("DETGAIN 4000", "value out of range") + Write("DETVOLT", "7000"),
         {Outcome::PutBack, Outcome::Refused, Outcome::NotSent, Outcome::NotSent},
         "The device refused DETGAIN 4000: value out of range.\n\nThe settings sent before were put back: nothing was "
         "changed on the device."},
        {"a refused save: values back last first, the earlier save again",
         {Value("IPPORT", 4011, 4010), SaveStep(1, {"IPPORT"}), Value("DETVOLT", 6500, 7000), SaveStep(2, {"DETVOLT"})},
         Write("IPPORT", "4011") + Write("SAVE", "1") + Write("DETVOLT", "6500") + Refused("SAVE 2", "failed") +
             Write("DETVOLT", "7000") + Write("IPPORT", "4010") + Write("SAVE", "1"),
         {Outcome::PutBack, Outcome::InForce, Outcome::PutBack, Outcome::Refused},
         "The device refused SAVE 2: failed.\n\nThe settings sent before were put back: nothing was changed on the "
         "device."},
        {"a garbled answer: carried out perhaps, so put back too",
         {Value("LLCHA", 400, 620), Value("ULCHA", 800, 710)},
         Write("LLCHA", "400") + Garbled("ULCHA 800") + Write("ULCHA", "710") + Write("LLCHA", "620"),
         {Outcome::PutBack, Outcome::PutBack},
         "Error with command 'ULCHA 800'\n\nThe settings sent before were put back: nothing was changed on the "
         "device."},
        {"a put-back garbled too: told as perhaps changed, the rest put back all the same",
         {Value("LLCHA", 400, 620), Value("ULCHA", 800, 710)},
         Write("LLCHA", "400") + Garbled("ULCHA 800") + Garbled("ULCHA 710") + Write("LLCHA", "620"),
         {Outcome::PutBack, Outcome::Uncertain},
         "Error with command 'ULCHA 800'\n\nPerhaps changed on the device (its answer was lost): ULCHA. Check these "
         "settings once the device answers again.\n\nPut back: LLCHA."},
        {"a put-back refused: told as changed",
         {Value("LLCHA", 400, 620), Value("ULCHA", 800, 710)},
         Write("LLCHA", "400") + Refused("ULCHA 800", "no") + Refused("LLCHA 620", "no"),
         {Outcome::InForce, Outcome::Refused},
         "The device refused ULCHA 800: no.\n\nChanged on the device and not put back: LLCHA."},
        {"a value the device held already needs no putting back",
         {Value("LLCHA", 620, 620), Value("BKGCHA", 83, 0), Value("SMOOTHCHA", 1, 1), Value("RANGECHA", 5, 1000)},
         Write("LLCHA", "620") + Write("BKGCHA", "83") + Write("SMOOTHCHA", "1") + Refused("RANGECHA 5", "no") +
             Write("BKGCHA", "0"),
         {Outcome::PutBack, Outcome::PutBack, Outcome::PutBack, Outcome::Refused},
         "The device refused RANGECHA 5: no.\n\nThe settings sent before were put back: nothing was changed on the "
         "device."},
        {"a refused setting that does not stop the change: the others written and saved, its save left out",
         {Value("DETVOLT", 6500, 7000), Value("PTTHRESH", 20, 10, true), SaveStep(2, {"DETVOLT"}),
          SaveStep(6, {"PTTHRESH"})},
         Write("DETVOLT", "6500") + Refused("PTTHRESH 20", "value out of range") + Write("SAVE", "2"),
         {Outcome::InForce, Outcome::Refused, Outcome::InForce, Outcome::NotSent},
         "The device refused PTTHRESH 20: value out of range.\n\nThe other settings were written and saved: DETVOLT."},
        {"only such a setting, refused: nothing else changed",
         {Value("ESCALE", 600000, 500000, true), SaveStep(2, {"ESCALE"})},
         Refused("ESCALE 600000", "simulated failure"),
         {Outcome::Refused, Outcome::NotSent},
         "The device refused ESCALE 600000: simulated failure.\n\nNothing else was changed on the device."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxSession session;
        WriteReport report;
        // The report is copied from WriteFailed before rethrowing, so the session still turns the
        // exception into the user text compared against told.
        const std::string error = session.Run(c.transcript, [&](Vemo::Box& box) {
            try {
                report = RunWrite(box, c.plan);
            } catch (const WriteFailed& failed) {
                report = failed.Report();
                throw;
            }
        });
        EXPECT_EQ(error, c.told ? c.told : "");
        EXPECT_EQ(report.outcomes, c.outcomes);
        EXPECT_EQ(session.Close(), "");
    }
}

// A setting this firmware does not have is taken by the program and costs
// no traffic; its save still goes out, as the device model always sent it.
TEST(RunWrite, ASettingTheFirmwareLacksIsKeptWithoutTraffic) {
    // With send false the step costs no traffic and is reported Kept. Only SAVE 6 is in the
    // transcript, and the plan still counts as gone through.
    BoxSession session;
    WriteStep absent = Value("PTTHRESH", 20, 10, true);
    absent.send = false;
    WriteReport report;
    EXPECT_EQ(session.Run(Write("SAVE", "6"),
                          [&](Vemo::Box& box) { report = RunWrite(box, {absent, SaveStep(6, {"PTTHRESH"})}); }),
              "");
    EXPECT_EQ(report.outcomes, (std::vector<Outcome>{Outcome::Kept, Outcome::InForce}));
    EXPECT_TRUE(report.WentThrough());
    EXPECT_EQ(session.Close(), "");
}
