#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "connect/socketconn.h"
#include "loopback.h"
#include "util/stopwatch.h"

using Connection::SocketConn;

namespace {
// Opens a connection that nobody accepts, to fill a listener's queue.
int ConnectNonBlocking(unsigned short port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
}
}  // namespace

TEST(SocketErrorText, CodesMapToTheirFixedTexts) {
    struct Case {
        wxSocketError code;
        const char* text;
    };
    const Case cases[] = {
        {wxSOCKET_NOERROR, "No error happened."},
        {wxSOCKET_IOERR, "Input/Output error."},
        {wxSOCKET_WOULDBLOCK, "The socket is non-blocking and the operation would block."},
        {wxSOCKET_TIMEDOUT, "The timeout for this operation expired."},
        {wxSOCKET_MEMERR, "Memory exhausted."},
        // A code the toolkit does not name; 15 still lies within the values the
        // enumeration can hold, so the cast itself is defined.
        {static_cast<wxSocketError>(15), "Unknown socket error"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(Connection::SocketErrorText(c.code), c.text);
}

TEST(SocketConnOpen, RefusedConnectionFails) {
    const unsigned short port = loopback::UnusedPort();
    try {
        SocketConn conn("127.0.0.1", port);
        FAIL() << "connected to a closed port";
    } catch (const Connection::OpenError& e) {
        EXPECT_STREQ(e.what(), "Cannot open 127.0.0.1: Connection failed");
    }
}

TEST(SocketConnOpen, ListenerWithFullBacklogTimesOutAfterFiveSeconds) {
    loopback::Listener listener(0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i)
        fillers.push_back(ConnectNonBlocking(listener.port));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const Stopwatch watch;
    try {
        SocketConn conn("127.0.0.1", listener.port);
        FAIL() << "connected although the queue is full";
    } catch (const Connection::OpenError& e) {
        EXPECT_STREQ(e.what(), "Cannot open 127.0.0.1: Connection timeout");
    }
    EXPECT_GE(watch.ElapsedMs(), 4900);
    for (int fd : fillers)
        loopback::CloseFd(fd);
}

// Opens the transport's own reads, below the timed operations of Conn.
class ProbedSocketConn : public SocketConn {
public:
    using SocketConn::SocketConn;
    using SocketConn::DiscardInput;
    using SocketConn::DoRead;
};

class SocketConnPeer : public ::testing::Test {
protected:
    void SetUp() override {
        std::thread acceptor([this] { peer_ = listener_.Accept(); });
        conn_ = std::make_unique<ProbedSocketConn>("127.0.0.1", listener_.port);
        acceptor.join();
        ASSERT_GE(peer_, 0);
    }
    void TearDown() override { loopback::CloseFd(peer_); }

    loopback::Listener listener_;
    int peer_ = -1;
    std::unique_ptr<ProbedSocketConn> conn_;
};

TEST_F(SocketConnPeer, NameIsTheHostText) {
    EXPECT_EQ(conn_->GetName(), "127.0.0.1");
}

TEST_F(SocketConnPeer, LineTravelsBothWays) {
    conn_->Send("?DEV\n", 5);
    std::string line;
    ASSERT_TRUE(loopback::ReadLine(peer_, &line));
    EXPECT_EQ(line, "?DEV");
    loopback::SendAll(peer_, "=DEV=VEMO\n");
    char buf[40];
    EXPECT_EQ(conn_->Receive(buf, 39, 1000), 9u);
    EXPECT_STREQ(buf, "=DEV=VEMO");
}

TEST_F(SocketConnPeer, BurstLargerThanTheBufferArrivesInOrder) {
    std::string burst;
    for (int i = 0; i < 20000; ++i)
        burst.push_back(static_cast<char>('a' + i % 26));
    std::thread sender([&] { loopback::SendAll(peer_, burst + "\n"); });
    std::vector<char> buf(20001);
    const size_t n = conn_->Receive(buf.data(), 20000, 3000);
    sender.join();
    EXPECT_EQ(n, 20000u);
    EXPECT_EQ(std::string(buf.data(), n), burst);
}

// The receive buffer takes 16384 bytes per fill. A burst that is all in the
// socket is counted out by fills: the first byte starts the first fill,
// each DiscardInput drops the rest of a fill and throws away the first byte
// of the next; what is left is delivered to the end.
TEST_F(SocketConnPeer, LongBurstIsTakenIn16384BytePieces) {
    struct Case {
        size_t length;  // bytes sent, the last a line feed
        int discards;
        size_t left;
    };
    const Case cases[] = {
        {20000, 1, 3615},   // 16384, then 3616 less the byte thrown away
        {20000, 2, 0},      // the second fill took the whole rest
        {16385, 1, 0},      // 16384, then the last byte, thrown away
        {40000, 1, 23615},  // 16384, then 16384 + 7232 less one
        {40000, 2, 7231},   // 16384, 16384, then 7232 less one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " bytes, " << c.discards << " discards");
        std::string burst;
        for (size_t i = 0; i + 1 < c.length; ++i)
            burst.push_back(static_cast<char>('a' + i % 26));
        burst.push_back('\n');
        ASSERT_TRUE(loopback::SendAll(peer_, burst));
        // Let the whole burst land in the connection's socket.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        char byte = 0;
        ASSERT_EQ(conn_->DoRead(&byte), 1);
        EXPECT_EQ(byte, 'a');
        for (int i = 0; i < c.discards; ++i)
            conn_->DiscardInput();
        std::string rest;
        while (conn_->DoRead(&byte) == 1)
            rest.push_back(byte);
        EXPECT_EQ(rest.size(), c.left);
        EXPECT_EQ(rest, burst.substr(c.length - rest.size())) << "not the burst's tail";
    }
}

TEST_F(SocketConnPeer, IdlePollReturnsFalseWithoutThrowing) {
    char c = 'x';
    const Stopwatch watch;
    EXPECT_FALSE(conn_->PollByte(&c));
    EXPECT_LT(watch.ElapsedMs(), 500);
}

TEST_F(SocketConnPeer, PeerClosingIsAReceiveError) {
    loopback::CloseFd(peer_);
    peer_ = -1;
    char buf[40];
    try {
        conn_->Receive(buf, 39, 1000);
        FAIL() << "no error after the peer closed";
    } catch (const Connection::Timeout&) {
        FAIL() << "a closed peer must not look like a time-out";
    } catch (const Connection::Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Connection receive error on 127.0.0.1: ", 0), 0u) << e.what();
    }
}

TEST_F(SocketConnPeer, FlushDropsStaleLinesButNotTheNextAnswer) {
    loopback::SendAll(peer_, "@CNTA=1\n@CNTA=2\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    conn_->FlushReceiveBuffer(1000);
    loopback::SendAll(peer_, "=SN=12345\n");
    char buf[40];
    conn_->Receive(buf, 39, 1000);
    EXPECT_STREQ(buf, "=SN=12345");
}
