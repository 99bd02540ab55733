#include <gtest/gtest.h>

#include "lineclient.h"
#include "simprocess.h"

// The hand-typed session of the device's command port, and how the device
// answers what it does not know or does not allow.
TEST(SimIdentification, AnswersTheHandTypedSession) {
    SimProcess sim;
    LineClient c(sim.TcpPort());
    ExpectConversation(c, {
        {"?DEV", "=DEV=VEMO"},
        {"?VER", "=VER=242"},
        {"?SN", "=SN=12345"},
        {"?FPGA", "=FPGA=242,3"},
        {"!SR 10", "=SR 10=OK"},
    });
    auto records = c.Records(3, 3000);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].rfind("@STATUS=", 0), 0u);
}

// The device's own refusals: the simulator runs lenient to give them.
TEST(SimIdentification, ErrorAnswers) {
    SimProcess sim({}, SimProcess::Mode::Lenient);
    LineClient c(sim.TcpPort());
    ExpectConversation(c, {
        {"?NOSUCH", "=ERR=unknown command"},
        {"!NOSUCH 1", "=ERR=unknown command"},
        {"!DEV X", "=ERR=read only"},
        {"!NIC 5", "=ERR=read only"},
        {"!LLCHA 3001", "=ERR=value out of range"},
        {"!LLCHA abc", "=ERR=invalid value"},
        {"!LLCHA", "=ERR=missing value"},
        {"?SR 5", "=ERR=unexpected argument"},
        {"SAVE 1", "=ERR=syntax error"},
        {"!SAVE 8", "=ERR=value out of range"},
        {"!SR 51", "=ERR=value out of range"},
        {"?INIT", "=ERR=write only"},
    });
}

TEST(SimIdentification, IdentityFromOptions) {
    SimProcess sim({"--fw", "198", "--serial", "777", "--fpga", "9"});
    LineClient c(sim.TcpPort());
    ExpectConversation(c, {{"?VER", "=VER=198"}, {"?SN", "=SN=777"}, {"?FPGA", "=FPGA=198,9"}, {"?NIC", "=NIC=777"}});
}

// Strict mode: a value out of range, or one that is no value at all, is
// answered, then the run ends with the command named and exit status 3.
// An injected refusal (err-param) is the device's own and does not end it.
TEST(SimIdentification, StrictModeEndsTheRunOnAValueOutOfRange) {
    struct Case {
        const char* command;
        const char* answer;
        const char* logged;
    };
    const Case cases[] = {
        {"!LLCHA -10", "=ERR=value out of range", "vemo-sim: strict mode: value out of range: \"!LLCHA -10\""},
        {"!SR 51", "=ERR=value out of range", "vemo-sim: strict mode: value out of range: \"!SR 51\""},
        {"!LLCHA abc", "=ERR=invalid value", "vemo-sim: strict mode: invalid value: \"!LLCHA abc\""},
        {"!IP 10.1.2", "=ERR=invalid value", "vemo-sim: strict mode: invalid value: \"!IP 10.1.2\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        SimProcess sim({"--strict", "--fault", "err-param DETGAIN"}, SimProcess::Mode::Lenient);
        LineClient client(sim.TcpPort());
        ExpectConversation(client, {{"!LLCHA 0", "=LLCHA 0=OK"},
                                    {"!DETGAIN 5000", "=ERR=simulated failure"},
                                    {c.command, c.answer}});
        EXPECT_EQ(sim.WaitForEnd(5000), 3);
        EXPECT_NE(sim.Log().find(c.logged), std::string::npos) << sim.Log();
    }
}
