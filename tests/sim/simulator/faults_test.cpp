/*
 * Drives a simulator process through two channels and checks answers, timing, live records and
 * connection state. A LineClient on its TCP port speaks the device protocol, while sim.Control
 * injects faults and reads state. Each test starts its own SimProcess, sometimes with --fault
 * options that act like the control command of the same name. Most faults are armed on the control
 * channel between client exchanges, so their effect shows on the next lines the client reads or
 * asks.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "lineclient.h"
#include "simprocess.h"

namespace {

// Uses the steady clock, so wall-clock changes during a run can't shorten or stretch the measured
// delays.
double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

TEST(SimFaults, LateAnswers) {
    // Every answer waits at least 400 ms until late 0 removes the delay.
    SimProcess sim({"--fault", "late 400"});
    LineClient c(sim.TcpPort());
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(c.Ask("?DEV"), "=DEV=VEMO");
    EXPECT_GE(Seconds(t0), 0.4);
    EXPECT_EQ(sim.Control("late 0"), "OK");
    t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(c.Ask("?DEV"), "=DEV=VEMO");
    EXPECT_LT(Seconds(t0), 0.4);
}

TEST(SimFaults, MutedDeviceSendsNothingUntilResumed) {
    SimProcess sim;
    LineClient c(sim.TcpPort());
    // Live records start here, so the muted checks have something that would otherwise arrive.
    EXPECT_EQ(c.Ask("!SR 10"), "=SR 10=OK");
    EXPECT_EQ(sim.Control("mute"), "OK mute=all");
    c.ReadLine(200);  // a record that was already under way
    EXPECT_EQ(c.ReadLine(600), "");
    // The 500 ms timeout makes Ask return empty instead of waiting for an answer that a muted
    // device never sends.
    EXPECT_EQ(c.Ask("?DEV", 500), "");
    EXPECT_EQ(sim.Control("resume"), "OK mute=off");
    EXPECT_EQ(c.Ask("?DEV"), "=DEV=VEMO");

    EXPECT_EQ(sim.Control("mute answers"), "OK mute=answers");
    // mute answers silences replies only; records keep arriving, and LineClient collects them
    // while Ask waits.
    EXPECT_EQ(c.Ask("?DEV", 600), "");
    EXPECT_FALSE(c.records.empty());  // live data goes on
    sim.Control("resume");
}

TEST(SimFaults, MutedLiveDataStopsRecordsAndLogLinesOnly) {
    SimProcess sim;
    LineClient c(sim.TcpPort());
    EXPECT_EQ(c.Ask("!SR 10"), "=SR 10=OK");
    EXPECT_EQ(c.Ask("!DIAG 1"), "=DIAG 1=OK");
    EXPECT_EQ(sim.Control("mute live"), "OK mute=live");
    c.ReadLine(200);  // a record that was already under way
    // Clearing after the in-flight record means any later record or log line proves the live mute
    // leaks, while ?DEV shows that answers still get through.
    c.records.clear();
    EXPECT_EQ(sim.Control("log hello"), "OK");
    EXPECT_EQ(c.Ask("?DEV"), "=DEV=VEMO");
    EXPECT_TRUE(c.Records(1, 500).empty());
    EXPECT_TRUE(c.records.empty());
    EXPECT_TRUE(c.logs.empty());
    EXPECT_EQ(sim.Control("status").find("mute=live") != std::string::npos, true) << sim.Control("status");
    EXPECT_EQ(sim.Control("resume"), "OK mute=off");
    // After resume, records come back at their usual pace: two within a second.
    EXPECT_EQ(c.Records(2, 1000).size(), 2u);
    EXPECT_EQ(sim.Control("mute nothing"), "ERR expected all, answers or live");
}

TEST(SimFaults, DropAfterNCommandsAndDropNow) {
    SimProcess sim;
    {
        LineClient c(sim.TcpPort());
        // The count includes the line that triggers the drop: ?DEV is answered, and ?VER closes
        // the connection unanswered.
        EXPECT_EQ(sim.Control("drop-after 2"), "OK");
        EXPECT_EQ(c.Ask("?DEV"), "=DEV=VEMO");
        EXPECT_EQ(c.Ask("?VER"), "");
        EXPECT_TRUE(c.Closed());
    }
    // Once the first client is gone the simulator accepts a new one, and drop closes that one at
    // once.
    LineClient c(sim.TcpPort());
    EXPECT_EQ(c.Ask("?DEV"), "=DEV=VEMO");
    EXPECT_EQ(sim.Control("drop"), "OK");
    EXPECT_EQ(c.ReadLine(1000), "");
    EXPECT_TRUE(c.Closed());
}

TEST(SimFaults, ANewClientReplacesTheOldOne) {
    SimProcess sim;
    LineClient first(sim.TcpPort());
    EXPECT_EQ(first.Ask("!SR 10"), "=SR 10=OK");
    // Connecting a second client closes the first; reading up to 100 records from the first ends
    // early on its closed connection.
    LineClient second(sim.TcpPort());
    EXPECT_EQ(second.Ask("?DEV"), "=DEV=VEMO");
    first.Records(100, 1000);
    EXPECT_TRUE(first.Closed());
    EXPECT_TRUE(second.Records(1, 300).empty());  // live data is off for the new client
}

TEST(SimFaults, GarbageLinesAndAnswers) {
    SimProcess sim;
    LineClient c(sim.TcpPort());
    EXPECT_EQ(c.Ask("?DEV"), "=DEV=VEMO");
    EXPECT_EQ(sim.Control("garbage"), "OK");
    // garbage sends one unsolicited garbled line; garbage-answer garbles only the next answer, so
    // the following ?DEV is normal again.
    EXPECT_EQ(c.ReadLine(), "X?3%garbage~");
    EXPECT_EQ(sim.Control("garbage-answer"), "OK");
    EXPECT_EQ(c.Ask("?DEV"), "X?3%garbage~");
    EXPECT_EQ(c.Ask("?DEV"), "=DEV=VEMO");
    EXPECT_EQ(sim.Control("log hello host"), "OK");
    // log sends the rest of its line as a #-prefixed log line.
    EXPECT_EQ(c.ReadLine(), "#hello host");
}

TEST(SimFaults, CorruptedAndFloodedLiveData) {
    SimProcess sim;
    LineClient c(sim.TcpPort());
    EXPECT_EQ(c.Ask("!SR 10"), "=SR 10=OK");
    EXPECT_EQ(sim.Control("corrupt-live"), "OK");
    auto records = c.Records(2, 3000);
    ASSERT_EQ(records.size(), 2u);
    // corrupt-live joins two records on one line, so a second '@' after the start shows it; the
    // second half still parses, and the next record is whole again.
    EXPECT_NE(records[0].find('@', 1), std::string::npos);  // two records in one line
    EXPECT_EQ(RecordItem(records[0].substr(records[0].find('@', 1)), "REALTIME"), 12000000);
    EXPECT_EQ(records[1].find('@', 1), std::string::npos);

    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(sim.Control("flood 200"), "OK records=200");
    // flood reports 200 records, and all of them must be read within five seconds.
    EXPECT_EQ(c.Records(200, 5000).size(), 200u);
    EXPECT_LT(Seconds(t0), 5.0);
}

TEST(SimFaults, ErrForANamedParameter) {
    SimProcess sim({"--fault", "err-param LLCHA"});
    LineClient c(sim.TcpPort());
    // The fault goes by name: reading and writing LLCHA both fail, while ULCHA answers normally.
    ExpectConversation(c, {
        {"?LLCHA", "=ERR=simulated failure"},
        {"!LLCHA 100", "=ERR=simulated failure"},
        {"?ULCHA", "=ULCHA=710"},
    });
    EXPECT_EQ(sim.Control("err-param LLCHA off"), "OK");
    // With the fault off, LLCHA reads its start value again.
    EXPECT_EQ(c.Ask("?LLCHA"), "=LLCHA=620");
}

TEST(SimFaults, ControlChannelReportsItsState) {
    SimProcess sim({"--fault", "late 5", "--fault", "fail-prg 3"});
    std::string status = sim.Control("status");
    // rfind at position 0 is a starts-with test; the fixed prefix is a fresh simulator's state,
    // and the start faults appear later in the line.
    EXPECT_EQ(status.rfind("OK mode=application status=0x0000 source=cs137 usb=plugged", 0), 0u) << status;
    EXPECT_NE(status.find("late=5"), std::string::npos);
    EXPECT_NE(status.find("fail-prg=3"), std::string::npos);
    EXPECT_EQ(sim.Control("no-such-thing"), "ERR unknown command 'no-such-thing' (try help)");
    EXPECT_EQ(sim.Control("late -1"), "ERR expected milliseconds");
    EXPECT_EQ(sim.Control("param DETVOLT"), "OK 7000");
    EXPECT_EQ(sim.Control("help").rfind("OK commands:", 0), 0u);
}

TEST(SimFaults, BadStartFaultEndsTheSimulatorWithAMessage) {
    // The constructor throws when the simulator rejects its command line, whether for an unknown
    // fault or an unknown option.
    EXPECT_THROW(SimProcess({"--fault", "nonsense"}), std::runtime_error);
    EXPECT_THROW(SimProcess({"--no-such-option"}), std::runtime_error);
}

TEST(SimFaults, KillAndRestartComeBackOnTheSamePort) {
    SimProcess sim;
    int port = sim.TcpPort();
    sim.Kill();
    EXPECT_FALSE(sim.Running());
    sim.Restart();
    // Restart reuses the old port, so a client can reconnect to the same address.
    EXPECT_EQ(sim.TcpPort(), port);
    LineClient c(sim.TcpPort());
    EXPECT_EQ(c.Ask("?DEV"), "=DEV=VEMO");
}

// "saved NAME" tells what a restart brings back: the start value until a
// SAVE of the parameter's group stores the working value.
TEST(SimFaults, SavedValueFollowsTheSaveOfItsGroup) {
    SimProcess sim({"--param", "DETGAIN=120"});
    LineClient c(sim.TcpPort());
    ExpectConversation(c, {{"!DETGAIN 130", "=DETGAIN 130=OK"}, {"!LLCHA 400", "=LLCHA 400=OK"}});
    EXPECT_EQ(sim.Control("param DETGAIN"), "OK 130");
    // saved answers with the --param start value until a SAVE covers the parameter.
    EXPECT_EQ(sim.Control("saved DETGAIN"), "OK 120");
    EXPECT_EQ(c.Ask("!SAVE 4"), "=SAVE 4=OK");  // the operational group only
    EXPECT_EQ(sim.Control("saved DETGAIN"), "OK 120");
    // SAVE 4 stores LLCHA but not DETGAIN; only SAVE 2 stores DETGAIN.
    EXPECT_EQ(sim.Control("saved LLCHA"), "OK 400");
    EXPECT_EQ(c.Ask("!SAVE 2"), "=SAVE 2=OK");
    EXPECT_EQ(sim.Control("saved DETGAIN"), "OK 130");
    EXPECT_EQ(sim.Control("saved NOPE"), "ERR expected a parameter name");
}

// "after N COMMAND" puts a fault at a point inside a conversation: the
// command runs when the N-th line from now arrives, before it is handled.
TEST(SimFaults, AfterRunsAControlCommandAtTheNthCommandLine) {
    SimProcess sim;
    LineClient c(sim.TcpPort());
    // after 3 fires on the third line from now: that command gets the garbled answer but is still
    // carried out.
    EXPECT_EQ(sim.Control("after 3 garbage-answer"), "OK after=3");
    EXPECT_NE(sim.Control("status").find("after=3:garbage-answer"), std::string::npos) << sim.Control("status");
    ExpectConversation(c, {{"!LLCHA 401", "=LLCHA 401=OK"}, {"!LLCHA 402", "=LLCHA 402=OK"},
                           {"!LLCHA 403", "X?3%garbage~"}, {"!LLCHA 404", "=LLCHA 404=OK"}});
    EXPECT_EQ(sim.Control("param LLCHA"), "OK 404") << "the garbled command was carried out";

    EXPECT_EQ(sim.Control("after 2 err-param ULCHA"), "OK after=2");
    ExpectConversation(c, {{"!ULCHA 800", "=ULCHA 800=OK"}, {"!ULCHA 801", "=ERR=simulated failure"}});
    EXPECT_EQ(sim.Control("err-param off"), "OK");

    EXPECT_EQ(sim.Control("after 2 mute"), "OK after=2");
    EXPECT_EQ(c.Ask("?DEV"), "=DEV=VEMO");
    // after 2 mute hangs at the second line, which is neither answered nor carried out, so LLCHA
    // stays 404.
    EXPECT_EQ(c.Ask("!LLCHA 405", 500), "");
    EXPECT_EQ(sim.Control("resume"), "OK mute=off");
    EXPECT_EQ(sim.Control("param LLCHA"), "OK 404") << "a hung device does not carry it out";

    EXPECT_EQ(sim.Control("after 1 drop"), "OK after=1");
    // after 1 drop closes the connection on the next line before it is handled.
    EXPECT_EQ(c.Ask("!LLCHA 406", 500), "");
    EXPECT_EQ(sim.Control("param LLCHA"), "OK 404");

    EXPECT_EQ(sim.Control("after 5 late 10"), "OK after=5");
    // after 0 cancels a pending command, shown as after=-; after takes exactly one command and
    // refuses a nested after.
    EXPECT_EQ(sim.Control("after 0"), "OK after=-");
    EXPECT_NE(sim.Control("status").find("after=-"), std::string::npos);
    EXPECT_EQ(sim.Control("after 2"), "ERR expected N COMMAND");
    EXPECT_EQ(sim.Control("after 2 after 1 drop"), "ERR unknown command 'after'");
    EXPECT_EQ(sim.Control("after 2 nonsense"), "ERR unknown command 'nonsense'");
}

// A device that refuses to change one setting but reads it, and an answer
// garbled for one named command only (which is carried out all the same).
TEST(SimFaults, RefusedWritesAndGarbledAnswersByName) {
    // With the write mode, err-param refuses writes only; garbage-answer with a name garbles the
    // answer to a matching command, here ?ULCHA and later !LLCHA, which is still carried out, as
    // LLCHA reading 410 shows.
    SimProcess sim({"--fault", "err-param DETGAIN write", "--fault", "garbage-answer ULCHA"});
    LineClient c(sim.TcpPort());
    ExpectConversation(c, {{"?DETGAIN", "=DETGAIN=100"},
                           {"!DETGAIN 120", "=ERR=simulated failure"},
                           {"!LLCHA 400", "=LLCHA 400=OK"},
                           {"?ULCHA", "X?3%garbage~"},
                           {"!ULCHA 800", "=ULCHA 800=OK"}});
    EXPECT_NE(sim.Control("status").find("err-param=DETGAIN(write)"), std::string::npos) << sim.Control("status");
    EXPECT_EQ(sim.Control("garbage-answer !LLCHA"), "OK");
    ExpectConversation(c, {{"!ULCHA 810", "=ULCHA 810=OK"}, {"?LLCHA", "=LLCHA=400"}, {"!LLCHA 410", "X?3%garbage~"}});
    EXPECT_EQ(sim.Control("param LLCHA"), "OK 410");
    EXPECT_EQ(sim.Control("err-param off"), "OK");
    EXPECT_EQ(c.Ask("!DETGAIN 120"), "=DETGAIN 120=OK");
    // The mode word must be on, off or write.
    EXPECT_EQ(sim.Control("err-param DETGAIN sometimes"), "ERR expected NAME [on|off|write]");
}
