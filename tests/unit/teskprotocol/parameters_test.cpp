// Typed parameter access: what goes on the wire and how answers are judged.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "devicescript.h"
#include "logcapture.h"
#include "scriptedpeer.h"
#include "teskprotocol/teskprotocol.h"

namespace {

// One protocol for all cases of a test: each case adds its exchange.
class ParameterSession {
public:
    // Members are built in declaration order, so the peer is already listening with the
    // identification script before the protocol connects to its port; the identification exchange
    // runs inside this constructor.
    ParameterSession() : peer(script::Identification()), protocol(std::make_unique<TeskProtocol>(ConnectTo(peer.Port()))) {}
    // The closing script must be queued before the protocol is destroyed, because destroying it is
    // what sends the closing commands; an empty verdict from Finish is what every test here
    // expects.
    ~ParameterSession() {
        peer.Add(script::ProtocolClosing());
        protocol.reset();
        EXPECT_EQ(peer.Finish(), "");
    }

    // Queues the case's transcript before the call so the scripted answers are ready, and turns
    // any exception into an "error:" string so values and failures compare as one string.
    std::string Run(const std::string& transcript, const std::function<std::string(TeskProtocol&)>& call) {
        peer.Add(transcript);
        try {
            return call(*protocol);
        } catch (const std::exception& e) {
            return "error:" + std::string(e.what());
        }
    }

    ScriptedPeer peer;
    std::unique_ptr<TeskProtocol> protocol;
};

// Turns the number into text so it compares in the same form as the error strings from Run.
std::string Get(TeskProtocol& p, const std::string& name) {
    return std::to_string(p.GetParameter(name));
}

}  // namespace

TEST(GetParameter, ReadsTheNumberAtTheStartOfTheValue) {
    struct Case {
        const char* value;
        const char* result;
    };
    // A leading blank is skipped and reading stops at the first non-digit, so "4a" gives 4; a
    // letter first, or a number too large such as 99999999999, is refused.
    const Case cases[] = {
        {"42", "42"},
        {" 42", "42"},
        {"4a", "4"},
        {"-17", "-17"},
        {"a4", "error:Invalid response when getting parameter DETVOLT"},
        {"99999999999", "error:Invalid response when getting parameter DETVOLT"},
    };
    LogCapture log;
    ParameterSession session;
    for (const Case& c : cases)
        EXPECT_EQ(session.Run(script::Read("DETVOLT", c.value), [](TeskProtocol& p) { return Get(p, "DETVOLT"); }),
                  c.result)
            << c.value;
    // Only the non-numeric case is checked in the log, where the raw value text is shown.
    EXPECT_TRUE(log.Contains("Invalid response in GetParameter() for DETVOLT: a4")) << log.All();
}

TEST(GetStringParameter, ReturnsTheValueTextUnchanged) {
    ParameterSession session;
    EXPECT_EQ(session.Run(script::Read("IP", " 192.168.1.20 "), [](TeskProtocol& p) { return p.GetStringParameter("IP"); }),
              " 192.168.1.20 ");
    EXPECT_EQ(session.Run(script::Read("FPGA", "242,7"), [](TeskProtocol& p) { return p.GetStringParameter("FPGA"); }),
              "242,7");
}

TEST(SetParameter, SendsNameBlankAndDecimalValueAndWantsOK) {
    LogCapture log;
    ParameterSession session;
    // Each call builds a fresh closure holding its own value, so one session can run several
    // writes in turn.
    auto set = [](int32_t value) {
        return [value](TeskProtocol& p) {
            p.SetParameter("LLCHI", value);
            return std::string("done");
        };
    };
    EXPECT_EQ(session.Run(script::Write("LLCHI", "-5"), set(-5)), "done");
    EXPECT_EQ(session.Run(script::Write("LLCHI", "2147483647"), set(2147483647)), "done");
    // The answer must end in exactly OK: lower case "ok" here, or a trailing blank after "OK" in
    // the next case, both fail.
    EXPECT_EQ(session.Run("> !LLCHI 7\n< =LLCHI 7=ok\n", set(7)), "error:Invalid response when setting parameter LLCHI");
    EXPECT_EQ(session.Run("> !LLCHI 8\n< =LLCHI 8=OK \n", set(8)),
              "error:Invalid response when setting parameter LLCHI");
    EXPECT_TRUE(log.Contains("Invalid response in SetParameter() for LLCHI: ok")) << log.All();
}

TEST(SetStringParameter, SendsTheTextAndWantsOK) {
    LogCapture log;
    ParameterSession session;
    auto set = [](const std::string& text) {
        return [text](TeskProtocol& p) {
            p.SetStringParameter("IP", text);
            return std::string("done");
        };
    };
    EXPECT_EQ(session.Run(script::Write("IP", "10.0.0.2"), set("10.0.0.2")), "done");
    EXPECT_EQ(session.Run("> !IP 10.0.0.3\n< =IP 10.0.0.3=NO\n", set("10.0.0.3")),
              "error:Invalid response when setting parameter IP");
    EXPECT_TRUE(log.Contains("Invalid response in SetStringParameter() for IP: NO")) << log.All();
}
