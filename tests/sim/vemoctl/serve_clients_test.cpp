// vemoctl serve as HTTP clients meet it: what it refuses and how, where it
// listens unless told, how it ends while waiting to reconnect, what it says
// of the device's status after a reconnect, clients that trickle their
// requests byte by byte, more of them than it keeps connections, host names
// it does not answer to, a client that does not read, one address that
// opens too many connections, and what it tells a service manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "preconditions.h"
#include "loopback.h"
#include "serve.h"
#include "simprocess.h"
#include "testnetwork.h"

using namespace servetest;

namespace {

// The whole reply to one request sent as given, read until the server
// closes or the time is up.
std::string Exchange(unsigned short port, const std::string& request, int timeoutMs = 5000) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback::Address(port);
    std::string reply;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        loopback::SendAll(fd, request)) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        char buffer[4096];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            pollfd p{fd, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0)
                break;
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            reply.append(buffer, static_cast<size_t>(n));
        }
    }
    loopback::CloseFd(fd);
    return reply;
}

std::string Header(const std::string& reply, const std::string& name) {
    const size_t at = reply.find("\r\n" + name + ": ");
    if (at == std::string::npos || at > reply.find("\r\n\r\n"))
        return "(absent)";
    const size_t from = at + name.size() + 4;
    return reply.substr(from, reply.find("\r\n", from) - from);
}

std::string Body(const std::string& reply) {
    const size_t at = reply.find("\r\n\r\n");
    return at == std::string::npos ? std::string("(no header end)") : reply.substr(at + 4);
}

std::string Request(const std::string& line, const std::string& headers = "") {
    return line + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + "\r\n";
}

// Nothing answers here: serve runs without a device.
constexpr int kNoDevice = 1;

struct RefusalCase {
    const char* what;
    std::string request;
    const char* status;  // the status line without its reason text
    const char* allow;
};

}  // namespace

TEST(VemoctlServeClients, AnswersOnlyWhatItServes) {
    Serve serve(kNoDevice);
    ASSERT_NE(serve.Port(), 0) << serve.Tool().Err();
    const RefusalCase cases[] = {
        {"POST", Request("POST /metrics", "Content-Length: 0\r\n"), "HTTP/1.1 405", "GET, HEAD"},
        {"DELETE", Request("DELETE /"), "HTTP/1.1 405", "GET, HEAD"},
        {"GET with a body", Request("GET /metrics", "Content-Length: 3\r\n") + "abc",
         "HTTP/1.1 413", "(absent)"},
        {"GET with a chunked body", Request("GET /metrics", "Transfer-Encoding: chunked\r\n") + "3\r\nabc\r\n0\r\n\r\n",
         "HTTP/1.1 413", "(absent)"},
        {"unknown path", Request("GET /nothing-here"), "HTTP/1.1 404", "(absent)"},
        {"a header longer than the server takes", Request("GET /metrics", "X-Filler: " + std::string(20000, 'x') + "\r\n"),
         "HTTP/1.1 431", "(absent)"},
    };
    for (const RefusalCase& c : cases) {
        const std::string reply = Exchange(serve.Port(), c.request);
        EXPECT_EQ(reply.substr(0, 12), c.status) << c.what << "\n" << reply;
        EXPECT_EQ(Header(reply, "Allow"), c.allow) << c.what;
    }
    // HEAD: the headers of GET, the length of its body, and no body.
    const std::string get = Exchange(serve.Port(), Request("GET /"));
    const std::string head = Exchange(serve.Port(), Request("HEAD /"));
    EXPECT_EQ(head.substr(0, head.find("\r\n")), "HTTP/1.1 200 OK");
    EXPECT_EQ(Header(head, "Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(Header(head, "Content-Length"), std::to_string(Body(get).size()));
    EXPECT_GT(Body(get).size(), 1000u);
    EXPECT_EQ(Body(head), "");
    // Still serving after all of that.
    EXPECT_NE(HttpGet(serve.Port(), "/metrics").find("vemo_connected 0\n"), std::string::npos);
}

TEST(VemoctlServeClients, ListensOnLoopbackPort9464UnlessTold) {
    const std::string why = TestNetwork::Unavailable();
    if (!why.empty())
        VEMO_SKIP_OR_FAIL("needs a network namespace of its own (port 9464 of this machine may be taken): " << why);
    // A namespace with loopback and one adapter at 192.168.1.10.
    TestNetwork network(1);
    NetnsScope inHost(network.Host());
    ToolProcess tool(VEMOCTL_PATH, OverPort(kNoDevice, {"serve"}));
    std::string metrics;
    for (int i = 0; i < 100 && metrics.empty(); ++i) {
        metrics = HttpGet(9464, "/metrics");
        if (metrics.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(metrics.find("vemo_connected 0\n"), std::string::npos) << tool.Err();
    // The tool names its address once the server runs, so the line may
    // follow the first answer by a moment.
    const std::string serving = "Serving on http://127.0.0.1:9464/";
    for (int i = 0; i < 100 && tool.Err().find(serving) == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(tool.Err().find(serving), std::string::npos) << tool.Err();
    // Not on the adapter: another machine cannot reach it.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in adapter = loopback::Address(9464);
    adapter.sin_addr.s_addr = htonl(0xC0A8010A);  // 192.168.1.10
    EXPECT_NE(connect(fd, reinterpret_cast<const sockaddr*>(&adapter), sizeof adapter), 0);
    EXPECT_EQ(errno, ECONNREFUSED);
    loopback::CloseFd(fd);
    tool.Signal(SIGTERM);
    EXPECT_EQ(tool.Wait(5000), 0) << tool.Err();
}

TEST(VemoctlServeClients, SigtermDuringAReconnectPauseEndsAtOnce) {
    ToolProcess tool(VEMOCTL_PATH, OverPort(kNoDevice, {"--verbose", "serve", "--listen", "127.0.0.1:0"}));
    // The second failed attempt starts a pause of two seconds.
    const auto end = Clock::now() + std::chrono::seconds(10);
    auto attempts = [&tool] {
        const std::string err = tool.Err();
        size_t n = 0;
        for (size_t at = err.find("No device"); at != std::string::npos; at = err.find("No device", at + 1))
            ++n;
        return n;
    };
    while (attempts() < 2 && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GE(attempts(), 2u) << tool.Err();
    const auto asked = Clock::now();
    tool.Signal(SIGTERM);
    const int code = tool.Wait(1000);
    EXPECT_EQ(code, 0) << tool.Err();
    std::printf("serve ended %.0f ms after SIGTERM in a reconnect pause\n",
                std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
}

// After a reconnect and until the device sends again, the status flags of
// the connection before are not the device's present ones.
TEST(VemoctlServeClients, NoStatusOfAnEarlierConnectionAfterAReconnect) {
    SimProcess sim({"--fault", "status-set detector"});
    Serve serve(sim.TcpPort());
    const std::string flag = "vemo_status_flag{flag=detector_error}";
    ASSERT_TRUE(serve.WaitFor(flag, 1, 20)) << serve.Tool().Err();
    // The device comes back without the flag and sends no live data.
    sim.Control("status-clear detector");
    sim.Control("mute live");
    sim.Control("drop");
    ASSERT_TRUE(serve.WaitFor("vemo_connected", 0, 10));
    ASSERT_TRUE(serve.WaitFor("vemo_connected", 1, 10)) << serve.Tool().Err();
    const Samples reconnected = serve.Metrics();
    EXPECT_EQ(reconnected.count(flag), 0u) << "stale status shown as current";
    EXPECT_EQ(reconnected.count("vemo_rate_cps{channel=a}"), 0u);
    const std::string state = HttpGet(serve.Port(), "/state.json");
    EXPECT_NE(state.find("\"status\":null,\"flags\":[]"), std::string::npos) << state;
    sim.Control("resume");
    EXPECT_TRUE(serve.WaitFor(flag, 0, 10));
}

// Clients that each send one byte of a request every two seconds, more of
// them than the server keeps connections: a new client is still answered at
// once, and every slow one is closed within seconds of its accept.
TEST(VemoctlServeClients, SlowClientsBeyondTheLimitDoNotKeepANewClientOut) {
    Serve serve(kNoDevice);
    ASSERT_NE(serve.Port(), 0) << serve.Tool().Err();
    constexpr int kSlow = 300;  // the server keeps 256
    const std::string request = "GET /metrics HTTP/1.1\r\nHost: x\r\n";
    std::vector<int> slow;
    // From ten addresses, thirty each: every address within its share.
    for (int i = 0; i < kSlow; ++i) {
        const int fd = loopback::ConnectFrom(10 + i % 10, serve.Port());
        ASSERT_GE(fd, 0);
        send(fd, &request[0], 1, MSG_NOSIGNAL);
        slow.push_back(fd);
    }
    const auto connected = Clock::now();
    auto trickle = [&](size_t step) {
        for (int fd : slow)
            send(fd, &request[step % request.size()], 1, MSG_NOSIGNAL);
    };
    double slowestMs = 0;
    for (int i = 0; i < 3; ++i) {
        const auto asked = Clock::now();
        const std::string reply = Exchange(serve.Port(), Request("GET /metrics"), 2000);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
        slowestMs = std::max(slowestMs, ms);
        EXPECT_NE(Body(reply).find("vemo_connected 0\n"), std::string::npos) << "request " << i << " after " << ms
                                                                               << " ms";
        EXPECT_LT(ms, 2000) << "request " << i;
    }
    std::printf("slowest of 3 new /metrics with %d slow clients: %.0f ms\n", kSlow, slowestMs);
    // Whatever they trickle, all are closed within seconds of their accept.
    size_t closed = 0;
    std::vector<bool> gone(slow.size(), false);
    for (size_t step = 1; closed < slow.size() && Clock::now() < connected + std::chrono::seconds(8); ++step) {
        if (step % 20 == 0)
            trickle(step / 20);  // one more byte every two seconds
        for (size_t i = 0; i < slow.size(); ++i) {
            char byte;
            const ssize_t n = gone[i] ? 1 : recv(slow[i], &byte, 1, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                gone[i] = true;
                ++closed;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const double allClosed = std::chrono::duration<double>(Clock::now() - connected).count();
    EXPECT_EQ(closed, slow.size());
    std::printf("%zu of %d slow clients closed by the server %.1f s after they connected\n", closed, kSlow,
                allClosed);
    for (int fd : slow)
        loopback::CloseFd(fd);
}

// DNS rebinding: a page whose own name has been made to resolve to this
// machine reaches the server with that name in its Host header. Only
// numeric addresses, localhost, this machine's name and the names allowed
// are answered.
TEST(VemoctlServeClients, AnswersOnlyTheNamesOfThisMachine) {
    Serve serve(kNoDevice, {"--allow-host", "lab-pc-1.example.org,prometheus-target"});
    ASSERT_NE(serve.Port(), 0) << serve.Tool().Err();
    const std::string port = std::to_string(serve.Port());
    char hostname[256] = "";
    ASSERT_EQ(gethostname(hostname, sizeof hostname - 1), 0);
    const std::string own = std::string(hostname).substr(0, std::string(hostname).find('.'));
    struct HostCase {
        std::string host;
        const char* status;
    };
    const HostCase cases[] = {
        {"127.0.0.1:" + port, "HTTP/1.1 200"},
        {"localhost:" + port, "HTTP/1.1 200"},
        {"[::1]:" + port, "HTTP/1.1 200"},
        {own + ":" + port, "HTTP/1.1 200"},
        {"LAB-PC-1.example.org:" + port, "HTTP/1.1 200"},
        {"lab-pc-1:" + port, "HTTP/1.1 200"},
        {"prometheus-target", "HTTP/1.1 200"},
        {"attacker.example:" + port, "HTTP/1.1 403"},
        {"lab-pc-1.attacker.example:" + port, "HTTP/1.1 403"},
        {"localhost.attacker.example", "HTTP/1.1 403"},
    };
    for (const HostCase& c : cases) {
        for (const char* path : {"/state.json", "/metrics", "/"}) {
            const std::string reply = Exchange(
                serve.Port(), std::string("GET ") + path + " HTTP/1.1\r\nHost: " + c.host + "\r\nConnection: close\r\n\r\n");
            EXPECT_EQ(reply.substr(0, 12), c.status) << c.host << path << "\n" << reply;
            if (std::string(c.status) == "HTTP/1.1 403") {
                EXPECT_EQ(Body(reply).find("vemo_"), std::string::npos) << c.host;
                EXPECT_EQ(Body(reply).find("connected"), std::string::npos) << c.host;
            }
        }
    }
    // HTTP/1.0 without a Host header comes from no browser.
    EXPECT_EQ(Exchange(serve.Port(), "GET /metrics HTTP/1.0\r\n\r\n").substr(0, 12), "HTTP/1.1 200");
}

// A client that sends requests one after the other on its connection and
// never reads the answers: once the kernel's buffers are full, the answer
// going out stays unsent, and five seconds later the server ends that
// connection; it does not hold its place for as long as the client likes.
TEST(VemoctlServeClients, APipelinedClientThatDoesNotReadIsClosed) {
    Serve serve(kNoDevice);
    ASSERT_NE(serve.Port(), 0) << serve.Tool().Err();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int small = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const sockaddr_in address = loopback::Address(serve.Port());
    ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // A thousand live pages of some kilobytes each: far more than the buffers hold.
    constexpr int kRequests = 1000;
    std::string requests;
    for (int i = 0; i < kRequests; ++i)
        requests += "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_TRUE(loopback::SendAll(fd, requests));
    std::this_thread::sleep_for(std::chrono::seconds(8));
    // Now read what came before the server gave up.
    std::string reply;
    char buffer[65536];
    const auto end = Clock::now() + std::chrono::seconds(20);
    bool ended = false;
    while (!ended && Clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0)
            continue;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        ended = n <= 0;
        if (n > 0)
            reply.append(buffer, static_cast<size_t>(n));
    }
    loopback::CloseFd(fd);
    size_t answers = 0;
    for (size_t at = reply.find("HTTP/1.1 200"); at != std::string::npos; at = reply.find("HTTP/1.1 200", at + 1))
        ++answers;
    EXPECT_TRUE(ended) << "the connection is still open";
    EXPECT_GT(answers, 0u);
    EXPECT_LT(answers, static_cast<size_t>(kRequests)) << "every answer went out: the server waited for the reader";
    std::printf("pipelining client that did not read: %zu of %d answers before the server ended it\n", answers,
                kRequests);
    // The server still answers others.
    EXPECT_NE(HttpGet(serve.Port(), "/metrics").find("vemo_connected 0\n"), std::string::npos);
}

// One address opens far more connections than its share and sends nothing
// on them: its own oldest are closed at once down to its share, never
// another address's, and a new request from it is still answered.
TEST(VemoctlServeClients, OneAddressHoldsNoMoreThanItsShare) {
    Serve serve(kNoDevice);
    ASSERT_NE(serve.Port(), 0) << serve.Tool().Err();
    // Another address's idle-looking connections, within their share.
    std::vector<int> other;
    for (int i = 0; i < 10; ++i)
        other.push_back(loopback::ConnectFrom(3, serve.Port()));
    constexpr size_t kMany = 100;
    constexpr size_t kShare = 32;
    std::vector<int> many;
    for (size_t i = 0; i < kMany; ++i) {
        const int fd = loopback::ConnectFrom(2, serve.Port());
        ASSERT_GE(fd, 0);
        many.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const auto closed = [](const std::vector<int>& fds) {
        size_t n = 0;
        for (int fd : fds) {
            char byte;
            const ssize_t got = recv(fd, &byte, 1, MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                ++n;
        }
        return n;
    };
    // A second and a half in: far less than the five seconds a request may take.
    EXPECT_EQ(closed(many), kMany - kShare);
    EXPECT_EQ(closed(other), 0u);
    // The newest request of that address is answered: its oldest make room.
    const int fresh = loopback::ConnectFrom(2, serve.Port());
    ASSERT_GE(fresh, 0);
    ASSERT_TRUE(loopback::SendAll(fresh, Request("GET /metrics")));
    std::string reply;
    char buffer[4096];
    for (ssize_t n; (n = recv(fresh, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, static_cast<size_t>(n));
    EXPECT_NE(Body(reply).find("vemo_connected 0\n"), std::string::npos) << reply;
    loopback::CloseFd(fresh);
    for (int fd : many)
        loopback::CloseFd(fd);
    for (int fd : other)
        loopback::CloseFd(fd);
}

// Run by systemd as a notify service with a watchdog: serve says when it is
// ready, that it is alive twice per half of the watchdog time while its
// threads come round, and that it is stopping on SIGTERM, and then ends
// cleanly.
TEST(VemoctlServeClients, TellsTheServiceManagerItIsReadyAliveAndStopping) {
    TempDir tmp;
    const std::string path = tmp / "notify.sock";
    const int manager = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(manager, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // A watchdog of two seconds: "alive" at least once a second.
    ToolProcess tool(VEMOCTL_PATH, OverPort(kNoDevice, {"serve", "--listen", "127.0.0.1:0"}),
                     {{"NOTIFY_SOCKET", path}, {"WATCHDOG_USEC", "2000000"}});
    std::vector<std::string> messages;
    const auto receive = [&](int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (auto now = Clock::now(); now < end; now = Clock::now()) {
            pollfd p{manager, POLLIN, 0};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
            if (poll(&p, 1, static_cast<int>(left)) <= 0)
                continue;
            char buffer[512];
            const ssize_t n = recv(manager, buffer, sizeof buffer, 0);
            if (n > 0)
                messages.emplace_back(buffer, static_cast<size_t>(n));
        }
    };
    receive(4000);
    ASSERT_FALSE(messages.empty()) << tool.Err();
    EXPECT_EQ(messages.front(), "READY=1");
    const size_t alive = static_cast<size_t>(std::count(messages.begin(), messages.end(), "WATCHDOG=1"));
    // About three seconds after the start: two a second.
    EXPECT_GE(alive, 4u) << tool.Err();
    tool.Signal(SIGTERM);
    EXPECT_EQ(tool.Wait(5000), 0) << tool.Err();
    receive(200);
    EXPECT_EQ(messages.back(), "STOPPING=1");
    std::printf("%zu \"alive\" messages in the first four seconds (watchdog 2 s)\n", alive);
    loopback::CloseFd(manager);
}
