/*
 * Tests the timed operations of a connection against FakeConn, a transport whose write, read and
 * discard calls are counted and whose writes and reads the test scripts. Send repeats partial
 * writes until every byte is out and throws Timeout after a second without progress. Receive
 * collects bytes up to a line feed or its capacity, ends the buffer with a zero, and on time-out
 * throws with the count received so far. FlushReceiveBuffer discards input until the line has been
 * quiet for about 100 ms, and PollByte waits about 10 ms for a single byte.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "fakeconn.h"
#include "util/stopwatch.h"

using Connection::Timeout;

// A length of zero must return before the transport is written at all.
TEST(ConnSend, ZeroLengthNeverTouchesTransport) {
    FakeConn conn;
    conn.Send("abc", 0);
    EXPECT_EQ(conn.writeCalls, 0);
}

TEST(ConnSend, PartialWritesAreContinuedUntilAllIsSent) {
    FakeConn conn;
    // At most 3 bytes are taken per write, so the 11 bytes go out as 3 + 3 + 3 + 2, which is four
    // calls.
    conn.acceptPerWrite = 3;
    conn.Send("!LLCHA 400\n", 11);
    EXPECT_EQ(conn.Written(), "!LLCHA 400\n");
    EXPECT_EQ(conn.writeCalls, 4);
}

TEST(ConnSend, TransportAcceptingNothingTimesOutAfterOneSecond) {
    FakeConn conn("host");
    // Every write takes nothing, so Send never progresses; it must give up no sooner than 1000 ms,
    // and the message names the connection "host".
    conn.acceptPerWrite = 0;
    const Stopwatch watch;
    try {
        conn.Send("x", 1);
        FAIL() << "no time-out";
    } catch (const Timeout& e) {
        EXPECT_STREQ(e.what(), "Connection send timeout error on host");
    }
    EXPECT_GE(watch.ElapsedMs(), 1000);
    EXPECT_LT(watch.ElapsedMs(), 1500);
}

TEST(ConnReceive, LoneLineFeedGivesEmptyTerminatedLine) {
    FakeConn conn;
    conn.Feed("\n");
    // The buffer starts with text so the test proves a zero is written even for an empty line; the
    // line feed itself is neither counted nor stored.
    char buf[40] = "garbage";
    EXPECT_EQ(conn.Receive(buf, 39, 100), 0u);
    EXPECT_STREQ(buf, "");
}

TEST(ConnReceive, CarriageReturnIsKeptForTheCaller) {
    FakeConn conn;
    conn.Feed("=DEV=VEMO\r\n");
    char buf[40];
    // The 11 bytes lose only the line feed, so 10 are counted and the carriage return stays in the
    // buffer.
    EXPECT_EQ(conn.Receive(buf, 39, 100), 10u);
    EXPECT_STREQ(buf, "=DEV=VEMO\r");
}

TEST(ConnReceive, LongLineIsSplitAtCapacityAndRestComesNext) {
    FakeConn conn;
    const std::string line(405, 'x');
    conn.Feed(line + "\n");
    char buf[400];
    // A capacity of 399 in a 400-byte buffer leaves room for the zero; the first call stops at
    // capacity without a line feed, and the next call returns the other 6 bytes and consumes the
    // line feed.
    EXPECT_EQ(conn.Receive(buf, 399, 100), 399u);
    EXPECT_EQ(std::string(buf), line.substr(0, 399));
    EXPECT_EQ(conn.Receive(buf, 399, 100), 6u);
    EXPECT_EQ(std::string(buf), "xxxxxx");
}

TEST(ConnReceive, TimeoutReportsBytesSoFarAndKeepsThem) {
    struct Case {
        std::string fed;
        const char* message;
    };
    const Case cases[] = {
        {"", "Connection receive timeout error on dev, after receiving 0 bytes"},
        {"=SR 1", "Connection receive timeout error on dev, after receiving 5 bytes"},
    };
    // Nothing fed and an unfinished line both time out after 50 ms; the count is in the message,
    // and the bytes stay in the buffer with a zero after them.
    for (const auto& c : cases) {
        FakeConn conn("dev");
        conn.Feed(c.fed);
        char buf[40];
        const Stopwatch watch;
        try {
            conn.Receive(buf, 39, 50);
            FAIL() << "no time-out for '" << c.fed << "'";
        } catch (const Timeout& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_GE(watch.ElapsedMs(), 50);
        EXPECT_EQ(std::string(buf), c.fed);
    }
}

TEST(ConnFlush, IdleLineReturnsAfterAQuietTenthOfASecond) {
    FakeConn conn;
    const Stopwatch watch;
    conn.FlushReceiveBuffer(1000);
    EXPECT_GE(watch.ElapsedMs(), 100);
    EXPECT_LT(watch.ElapsedMs(), 400);
}

TEST(ConnFlush, StaleBytesAreDiscarded) {
    FakeConn conn;
    // Two stale lines wait before the flush, so the next line fed after it must be the first text
    // Receive returns.
    conn.Feed("@CNTA=5\n@CNTA=6\n");
    conn.FlushReceiveBuffer(1000);
    EXPECT_GE(conn.discardCalls, 1);
    conn.Feed("=DEV=VEMO\n");
    char buf[40];
    conn.Receive(buf, 39, 100);
    EXPECT_STREQ(buf, "=DEV=VEMO");
}

TEST(ConnFlush, BusyLineTimesOut) {
    FakeConn conn("busy");
    // Each read feeds another byte, so the line never goes quiet and the flush must throw once its
    // 300 ms run out.
    conn.onRead = [&conn] { conn.Feed("@"); };
    const Stopwatch watch;
    try {
        conn.FlushReceiveBuffer(300);
        FAIL() << "no time-out";
    } catch (const Timeout& e) {
        EXPECT_STREQ(e.what(), "Timeout while flushing input buffer on busy");
    }
    EXPECT_GE(watch.ElapsedMs(), 300);
}

TEST(ConnPollByte, IdleReturnsFalseAfterAboutTenMs) {
    // Each empty read of the fake waits 1 ms: the poll gives up at the first
    // look after more than 10 ms. The median of a few polls keeps a slow
    // moment of the scheduler out; a 5 or 20 ms poll falls outside.
    FakeConn conn;
    std::vector<int64_t> elapsed;
    for (int i = 0; i < 7; ++i) {
        char c = 0;
        const Stopwatch watch;
        EXPECT_FALSE(conn.PollByte(&c));
        elapsed.push_back(watch.ElapsedMs());
    }
    std::sort(elapsed.begin(), elapsed.end());
    // Element 3 of the seven sorted times is their median.
    EXPECT_GT(elapsed[3], 10);
    EXPECT_LE(elapsed[3], 16);
}

TEST(ConnPollByte, WaitingByteIsDelivered) {
    FakeConn conn;
    conn.Feed("@");
    char c = 0;
    EXPECT_TRUE(conn.PollByte(&c));
    EXPECT_EQ(c, '@');
}

TEST(WruntimeError, NonAsciiTextSurvivesThrowAndCatch) {
    // The text holds characters outside ASCII, so any lossy pass through what() would make
    // FromWhat return different text.
    const wxString text = wxString::FromUTF8("Gerät nicht gefunden: µ ✓");
    try {
        throw Connection::OpenError(text);
    } catch (const std::exception& e) {
        EXPECT_EQ(wruntime_error::FromWhat(e), text);
    }
}
