// The exchange through the protocol thread, checked byte by byte against a
// scripted device.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devicescript.h"
#include "fakeconn.h"
#include "logcapture.h"
#include "scriptedpeer.h"
#include "teskprotocol/protocolthread.h"
#include "teskprotocol/teskprotocol.h"
#include "util/stopwatch.h"
#include "util/wruntimeerror.h"

namespace {

using Clock = std::chrono::steady_clock;

// A protocol object on a scripted device that has just been identified.
class ProtocolSession {
public:
    explicit ProtocolSession(const std::string& transcript = std::string())
        : peer(script::Identification() + transcript),
          protocol(std::make_unique<TeskProtocol>(ConnectTo(peer.Port()))) {}

    // Destroys the protocol; returns the peer's verdict on the whole talk.
    std::string Close(const std::string& closing = script::ProtocolClosing()) {
        peer.Add(closing);
        protocol.reset();
        return peer.Finish();
    }

    // The text of the exception that one exchange throws, or its value.
    std::string Exchange(const std::string& command, unsigned timeoutMs = 1000) {
        try {
            return "value:" + protocol->SendAndExpectAnswer(command, timeoutMs);
        } catch (const std::exception& e) {
            return "error:" + std::string(e.what());
        }
    }

    // Waits until the thread has ended (PopActualDataLine then throws).
    bool WaitForThreadEnd(int timeoutMs) {
        const Stopwatch watch;
        while (watch.ElapsedMs() < timeoutMs) {
            try {
                protocol->PopActualDataLine();
            } catch (const std::exception&) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    ScriptedPeer peer;
    std::unique_ptr<TeskProtocol> protocol;
};

std::string PopWithin(TeskProtocol& protocol, int timeoutMs) {
    const Stopwatch watch;
    std::string line;
    while (line.empty() && watch.ElapsedMs() < timeoutMs) {
        line = protocol.PopActualDataLine();
        if (line.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return line;
}

}  // namespace

TEST(TeskProtocolExchange, AnswerChecks) {
    struct Case {
        const char* command;
        const char* deviceSays;  // transcript after the command line
        const char* result;
    };
    const Case cases[] = {
        {"?DEV", "< =DEV=VEMO", "value:VEMO"},
        {"?DEV", "< =DEV=VEMO\\r", "value:VEMO"},
        {"?DEV", "< =VER=242", "error:Error with command 'DEV'"},
        {"!SR 0", "< =SR 0=OK", "value:OK"},
        {"!SR 0", "< =ERR=unknown command", "error:Error with command 'SR 0'"},
        {"!SR 0", "< =SR 1=OK", "error:Error with command 'SR 0'"},
        {"?DEV", "<", "error:Unexpected empty answer from device"},
        {"?DEV", "< =DEV=", "error:Error with command 'DEV'"},  // no value at all
        {"?DEV", "< @CNTA=1\n< #device note\n< =DEV=VEMO", "value:VEMO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + std::string(" / ") + c.deviceSays);
        LogCapture log;
        ProtocolSession session("> " + std::string(c.command) + "\n" + c.deviceSays + "\n");
        EXPECT_EQ(session.Exchange(c.command), c.result);
        EXPECT_EQ(session.Close(), "");
    }
}

TEST(TeskProtocolExchange, ErrorAnswersAreLogged) {
    LogCapture log;
    ProtocolSession session("> !SR 0\n< =ERR=unknown command\n> ?DEV\n< =VER=1\n> ?SN\n<\n");
    session.Exchange("!SR 0");
    session.Exchange("?DEV");
    session.Exchange("?SN");
    EXPECT_EQ(session.Close(), "");
    EXPECT_TRUE(log.Contains("Error for command 'SR 0': unknown command")) << log.All();
    EXPECT_TRUE(log.Contains("Invalid response from device for command 'DEV': =VER=1")) << log.All();
    EXPECT_TRUE(log.Contains("unexpected empty answer from device for command SN")) << log.All();
}

TEST(TeskProtocolExchange, LinesBeforeTheAnswerAreQueuedAndLogged) {
    LogCapture log;
    ProtocolSession session("> ?DEV\n< @CNTA=1@CNTB=2\n< #hello from the device\n< =DEV=VEMO\n");
    EXPECT_EQ(session.Exchange("?DEV"), "value:VEMO");
    EXPECT_EQ(session.protocol->PopActualDataLine(), "@CNTA=1@CNTB=2");
    EXPECT_EQ(session.protocol->PopActualDataLine(), "");
    EXPECT_EQ(session.Close(), "");
    EXPECT_TRUE(log.Contains("hello from the device")) << log.All();
    // While an answer is awaited a doubled record is queued without comment.
    EXPECT_FALSE(log.Contains("Corrupted actual data")) << log.All();
}

TEST(TeskProtocolIdle, UnsolicitedLinesAreSortedByTheirFirstCharacter) {
    LogCapture log;
    // The device speaks up right after an answer, while the thread is idle.
    ProtocolSession session("> ?VER\n< =VER=242\n< @CNTA=5@CNTA=6\n< #idle note\n< what is this\n< @CNTB=7\\r\n");
    EXPECT_EQ(session.Exchange("?VER"), "value:242");
    EXPECT_EQ(PopWithin(*session.protocol, 3000), "@CNTA=5@CNTA=6");
    EXPECT_EQ(PopWithin(*session.protocol, 3000), "@CNTB=7");
    EXPECT_EQ(session.Close(), "");
    EXPECT_TRUE(log.Contains("Corrupted actual data: @CNTA=5@CNTA=6")) << log.All();
    EXPECT_TRUE(log.Contains("idle note")) << log.All();
    EXPECT_TRUE(log.Contains("Unexpected response: what is this")) << log.All();
}

TEST(TeskProtocolIdle, LongLinesAreAssembledFromPieces) {
    const std::string record = "@CNTA=1;" + std::string(900, 'x');
    ProtocolSession session("> ?VER\n< =VER=242\n< " + record + "\n");
    EXPECT_EQ(session.Exchange("?VER"), "value:242");
    EXPECT_EQ(PopWithin(*session.protocol, 3000), record);
    EXPECT_EQ(session.Close(), "");
}

namespace {

// Every DoRead of a connection: when it began and ended, and whether it
// delivered a byte. Owned by the test, so it outlives the connection.
struct ReadLog {
    struct Read {
        Clock::time_point begin, end;
        bool delivered;
    };
    std::mutex lock;
    std::vector<Read> reads;
};

// A quiet device: nothing arrives while idle (each empty read waits 1 ms);
// the closing commands are answered so the thread ends at once.
class QuietConn : public FakeConn {
public:
    explicit QuietConn(ReadLog& log) : log_(log) {
        onRead = [this] {
            for (; answered_ < Written().size(); ++answered_)
                if (Written()[answered_] == '\n')
                    Feed("=OK\n");
        };
    }

protected:
    int DoRead(char* byte) override {
        const Clock::time_point begin = Clock::now();
        const int n = FakeConn::DoRead(byte);
        std::lock_guard<std::mutex> hold(log_.lock);
        log_.reads.push_back({begin, Clock::now(), n == 1});
        return n;
    }

private:
    ReadLog& log_;
    size_t answered_ = 0;
};

// Durations in ms of the idle polls: runs of empty reads that follow each
// other without a pause (the thread rests, or flushes, between them).
std::vector<double> IdlePollDurations(const std::vector<ReadLog::Read>& reads) {
    std::vector<double> polls;
    size_t first = 0;
    for (size_t i = 1; i <= reads.size(); ++i) {
        const bool runEnds = i == reads.size() || reads[i].begin - reads[i - 1].end > std::chrono::milliseconds(4);
        if (!runEnds)
            continue;
        bool empty = true;
        for (size_t k = first; k < i; ++k)
            empty = empty && !reads[k].delivered;
        if (empty && i - first >= 3)
            polls.push_back(std::chrono::duration<double, std::milli>(reads[i - 1].end - reads[first].begin).count());
        first = i;
    }
    return polls;
}

}  // namespace

// While idle the thread polls the connection for the first byte of a line;
// each poll waits a little over 10 ms before it gives up.
TEST(TeskProtocolIdle, EachIdlePollWaitsTenMilliseconds) {
    ReadLog log;
    {
        TeskProtocol::ProtocolThread thread(std::make_unique<QuietConn>(log), "Vemo");
        thread.Start();
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
    }
    std::vector<double> polls = IdlePollDurations(log.reads);
    ASSERT_GE(polls.size(), 3u) << "too few idle polls seen";
    std::sort(polls.begin(), polls.end());
    const double median = polls[polls.size() / 2];
    RecordProperty("idle_poll_ms", std::to_string(median));
    // "More than 10 ms" counted in whole milliseconds, then one more 1 ms
    // read; the rest is the scheduler's. A 5 or 20 ms poll falls outside.
    EXPECT_GE(median, 10.0);
    EXPECT_LE(median, 16.0);
}

TEST(TeskProtocolFailure, SixtyFourthUnconsumedRecordEndsTheThread) {
    std::string flood = "> ?VER\n";
    for (int i = 0; i < 64; ++i)
        flood += "< @CNTA=" + std::to_string(i) + "\n";
    LogCapture log;
    ProtocolSession session(flood);
    // The caller waiting for its answer is woken by the thread's end.
    EXPECT_EQ(session.Exchange("?VER", 5000), "error:Unexpected empty answer from device");
    for (int call = 0; call < 2; ++call)
        EXPECT_EQ(session.Exchange("?VER"), "error:Error with device Vemo: FIFO overflow");
    try {
        session.protocol->PopActualDataLine();
        FAIL() << "queue still readable";
    } catch (const wruntime_error& e) {
        EXPECT_STREQ(e.what(), "Error with device Vemo: FIFO overflow");
    }
    EXPECT_EQ(session.Close(""), "");  // an ended thread sends nothing more
    EXPECT_TRUE(log.Contains("Protocol thread loop terminated with error")) << log.All();
}

TEST(TeskProtocolFailure, SilentDeviceTimesOutThenEndsTheThread) {
    ProtocolSession session("silent\n");
    const Stopwatch watch;
    EXPECT_EQ(session.Exchange("?DEV", 1000), "error:timeout for command ?DEV");
    EXPECT_GE(watch.ElapsedMs(), 1000);
    // The thread itself gives up 3000 ms after sending.
    ASSERT_TRUE(session.WaitForThreadEnd(10000));
    EXPECT_GE(watch.ElapsedMs(), 3000);
    EXPECT_EQ(session.Exchange("?DEV"),
              "error:Error with device Vemo: Connection receive timeout error on 127.0.0.1, after receiving 0 bytes");
    EXPECT_EQ(session.Close(""), "");
}

TEST(TeskProtocolFailure, LateAnswerIsRejectedByItsEcho) {
    // ?A is answered too late for its caller; the answer reaches the next
    // caller, who rejects it; ?B itself, not sent by then, never reaches the
    // device; the exchange after that is in step again.
    ProtocolSession session("> ?A\nwait 1400\n< =A=1\n> ?C\n< =C=3\n");
    EXPECT_EQ(session.Exchange("?A", 1000), "error:timeout for command ?A");
    EXPECT_EQ(session.Exchange("?B", 3000), "error:Error with command 'B'");
    EXPECT_EQ(session.Exchange("?C", 3000), "value:3");
    EXPECT_EQ(session.Close(), "");
}

TEST(TeskProtocolFailure, UnsentCommandOfATimedOutCallerIsWithdrawn) {
    // ?B times out while the thread still waits for the late answer to ?A;
    // the device never gets ?B, and the late answer reaches nobody.
    ProtocolSession session("> ?A\nwait 1500\n< =A=1\n> ?C\n< =C=3\n");
    EXPECT_EQ(session.Exchange("?A", 1000), "error:timeout for command ?A");
    EXPECT_EQ(session.Exchange("?B", 200), "error:timeout for command ?B");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // the late answer arrives meanwhile
    EXPECT_EQ(session.Exchange("?C", 3000), "value:3");
    EXPECT_EQ(session.Close(), "");
}

TEST(TeskProtocolFailure, ClosedConnectionEndsTheThreadWithTheTransportError) {
    ProtocolSession session("close\n");
    ASSERT_TRUE(session.WaitForThreadEnd(5000));
    const std::string result = session.Exchange("?DEV");
    EXPECT_EQ(result.rfind("error:Error with device Vemo: Connection receive error on 127.0.0.1", 0), 0u) << result;
    EXPECT_EQ(session.Close(""), "");
}

TEST(TeskProtocolLifetime, DestructorReturnsOnADeadConnection) {
    for (const char* death : {"silent\n", "close\n"}) {
        SCOPED_TRACE(death);
        ProtocolSession session(death);
        const Stopwatch watch;
        session.protocol.reset();
        EXPECT_LT(watch.ElapsedMs(), 8000);  // the shutdown's own time-outs bound it
        EXPECT_EQ(session.peer.Finish(), "");
    }
}

TEST(TeskProtocolLifetime, IdentificationFailureThrowsAndClosesTheConnection) {
    LogCapture log;
    ScriptedPeer peer("close\n");
    try {
        TeskProtocol protocol(ConnectTo(peer.Port()));
        FAIL() << "constructed";
    } catch (const wruntime_error& e) {
        EXPECT_STREQ(e.what(), "Device initialization failed!");
    }
    EXPECT_EQ(peer.Finish(), "");
    EXPECT_TRUE(log.Contains("Device initialization failed!"));
}

TEST(TeskProtocolLifetime, IdentificationResultIsKept) {
    ScriptedPeer peer(script::Identification("VEMO", 231, 4711));
    auto protocol = std::make_unique<TeskProtocol>(ConnectTo(peer.Port()));
    EXPECT_EQ(protocol->GetInfo().type, "VEMO");
    EXPECT_EQ(protocol->GetInfo().version, 231);
    EXPECT_EQ(protocol->GetInfo().serialNumber, 4711);
    EXPECT_EQ(protocol->GetDeviceTypeName(), "Vemo");
    peer.Add(script::ProtocolClosing());
    protocol.reset();
    EXPECT_EQ(peer.Finish(), "");
}

TEST(TeskProtocolSafety, CommandsWithControlCharactersAreRefused) {
    ProtocolSession session;
    // A value carrying a line feed would otherwise reach the device as a
    // second command.
    EXPECT_THROW(session.protocol->SetStringParameter("IP", "10.0.0.1\n!SAVE 1"), wruntime_error);
    EXPECT_THROW(session.protocol->SetStringParameter("IP", "10.0.0.1\r"), wruntime_error);
    EXPECT_EQ(session.Close(), "");  // nothing but the closing commands went out
}
