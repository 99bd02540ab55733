// Network discovery inside network namespaces made by the test: vemo-sim
// answers in the "device" namespace, the discovery runs in the "host"
// namespace, and nothing of it reaches the machine's own networks.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "preconditions.h"
#include "discoverip/discoverip.h"
#include "logcapture.h"
#include "simprocess.h"
#include "testnetwork.h"
#include "toolprocess.h"
#include "util/wruntimeerror.h"

namespace {

uint32_t Address(const char* text) {
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

class DiscoveryNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = TestNetwork::Unavailable();
        if (!why.empty())
            VEMO_SKIP_OR_FAIL("Discovery tests skipped: " << why);
    }

    void Build(int adapters, const std::string& deviceAddress = kSameNetwork) {
        network_ = std::make_unique<TestNetwork>(adapters, deviceAddress);
    }

    static constexpr const char* kSameNetwork = "192.168.1.20/24";
    // A device with a wrong static address: no route leads from it to the host.
    static constexpr const char* kOtherNetwork = "172.31.5.20/16";

    // vemo-sim's discovery responder on UDP port 30303 of the device.
    void StartResponder(const std::vector<std::string>& args) {
        NetnsScope inDevice(network_->Device());
        std::vector<std::string> all = {"--udp-port", "30303", "--udp-address", "0.0.0.0", "--serial", "1234",
                                        "--nic", "0x000102"};
        all.insert(all.end(), args.begin(), args.end());
        sim_ = std::make_unique<SimProcess>(all);
    }

    ToolResult RunOnHost(const std::vector<std::string>& args) {
        NetnsScope inHost(network_->Host());
        return RunTool(VEMOCTL_PATH, args);
    }

    // Declared before the simulator, which must end before its namespace.
    std::unique_ptr<TestNetwork> network_;
    std::unique_ptr<SimProcess> sim_;
};

struct ToolCase {
    const char* what;
    int adapters;
    std::vector<std::string> responder;
    std::vector<std::string> command;
    int code;
    const char* out;
    const char* deviceAddress = "192.168.1.20/24";
};

const ToolCase kToolCases[] = {
    {"text form", 1, {}, {"discover"}, 0, "192.168.1.20     VEMO-1234  3E:91:5B:00:01:02\n"},
    {"text form as JSON", 1, {}, {"discover", "--json"}, 0,
     "[{\"address\": \"192.168.1.20\", \"name\": \"VEMO-1234\", \"mac\": \"3E:91:5B:00:01:02\"}]\n"},
    {"field form with a padded name", 1, {"--discovery-form", "field", "--discovery-name", "VEMO  "},
     {"discover", "--json"}, 0,
     "[{\"address\": \"192.168.1.20\", \"name\": \"VEMO\", \"mac\": \"3E:91:5B:00:01:02\"}]\n"},
    {"lower-case name dropped", 1, {"--discovery-name", "vemo-1234"}, {"discover", "--json"}, 1, "[]\n"},
    {"lower-case name listed with --all", 1, {"--discovery-name", "vemo-1234"}, {"discover", "--all"}, 0,
     "192.168.1.20     vemo-1234  3E:91:5B:00:01:02\n"},
    {"one device on two adapters is listed twice", 2, {"--discovery-form", "field"}, {"discover"}, 0,
     "192.168.1.20     VEMO-1234  3E:91:5B:00:01:02\n"
     "192.168.1.20     VEMO-1234  3E:91:5B:00:01:02\n"},
    {"device on another network answering by broadcast", 1, {"--discovery-reply", "broadcast"}, {"discover"}, 0,
     "172.31.5.20      VEMO-1234  3E:91:5B:00:01:02\n", "172.31.5.20/16"},
    {"broadcast answer on two adapters is listed twice", 2, {"--discovery-reply", "broadcast"},
     {"discover", "--json"}, 0,
     "[{\"address\": \"172.31.5.20\", \"name\": \"VEMO-1234\", \"mac\": \"3E:91:5B:00:01:02\"},\n"
     " {\"address\": \"172.31.5.20\", \"name\": \"VEMO-1234\", \"mac\": \"3E:91:5B:00:01:02\"}]\n",
     "172.31.5.20/16"},
};

class VemoctlDiscoverTest : public DiscoveryNetworkTest, public ::testing::WithParamInterface<ToolCase> {};

TEST_P(VemoctlDiscoverTest, ListsWhatAnswers) {
    const ToolCase& c = GetParam();
    Build(c.adapters, c.deviceAddress);
    StartResponder(c.responder);
    const ToolResult result = RunOnHost(c.command);
    EXPECT_EQ(result.code, c.code) << result.err;
    EXPECT_EQ(result.out, c.out);
    if (c.code != 0) {
        EXPECT_EQ(result.err,
                  "No device found!\n\nPlease ensure that the device is powered on and is connected to your "
                  "network.\n");
    }
}

std::string ToolCaseName(const testing::TestParamInfo<ToolCase>& info) {
    std::string name;
    for (const char* p = info.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Responders, VemoctlDiscoverTest, ::testing::ValuesIn(kToolCases), ToolCaseName);

TEST_F(DiscoveryNetworkTest, LocalAddressesAreThoseOfTheInterfacesThatAreUp) {
    Build(2);
    // A third adapter that stays down: its address cannot send.
    TestNetwork::Ip(network_->Host(), {"link", "add", "vx0", "type", "veth", "peer", "name", "vx1"});
    TestNetwork::Ip(network_->Host(), {"addr", "add", "10.77.0.1/24", "dev", "vx0"});
    NetnsScope inHost(network_->Host());
    const std::vector<uint32_t> expected = {Address("127.0.0.1"), Address("192.168.1.10"), Address("192.168.1.11")};
    EXPECT_EQ(LocalIPv4Addresses(), expected);
}

// How a scripted device answers: to the sender or to a broadcast address
// of its own network (out of its bridge), with a pause before each answer.
struct AnswerWay {
    const char* to = nullptr;  // nullptr: the sender
    int pauseMs = 0;
};

// A device of our own in the device namespace: it takes one request and
// answers with the datagrams given, in order.
class ScriptedResponder {
public:
    ScriptedResponder(const std::string& ns, std::vector<std::string> answers, AnswerWay way = {})
        : answers_(std::move(answers)), way_(way) {
        NetnsScope inDevice(ns);
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(kDiscoveryPort);
        const int on = 1;
        // Without a route a broadcast needs its interface named.
        if (fd_ < 0 || setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
            setsockopt(fd_, SOL_SOCKET, SO_BINDTODEVICE, "br0", 3) != 0 ||
            bind(fd_, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0)
            throw std::runtime_error("responder: cannot bind");
        thread_ = std::thread([this] { Run(); });
    }
    ~ScriptedResponder() {
        Join();
        close(fd_);
    }
    // The answers are sent: what the responder saw may be read.
    void Join() {
        if (thread_.joinable())
            thread_.join();
    }

    // The request has come in.
    bool Heard() const { return heard_; }

    std::string request;
    std::string from;

private:
    void Run() {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0)
            return;
        char buffer[2048];
        sockaddr_in sender{};
        socklen_t size = sizeof sender;
        const ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &size);
        if (n < 0)
            return;
        request.assign(buffer, static_cast<size_t>(n));
        char text[INET_ADDRSTRLEN];
        from = std::string(inet_ntop(AF_INET, &sender.sin_addr, text, sizeof text)) + ":" +
               std::to_string(ntohs(sender.sin_port));
        heard_ = true;
        sockaddr_in to = sender;
        if (way_.to)
            to.sin_addr.s_addr = Address(way_.to);
        for (size_t i = 0; i < answers_.size(); ++i) {
            if (way_.pauseMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(way_.pauseMs));
            sendto(fd_, answers_[i].data(), answers_[i].size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
    }

    std::vector<std::string> answers_;
    AnswerWay way_;
    int fd_ = -1;
    std::atomic<bool> heard_{false};
    std::thread thread_;
};

TEST_F(DiscoveryNetworkTest, OneAdapterPassKeepsTheAnswersInOrderOfArrival) {
    Build(1);
    const std::string oversized = "VEMO-" + std::string(1995, 'x') + "\r\n";
    std::vector<DiscoverResult> results;
    std::string request, from;
    {
        ScriptedResponder device(network_->Device(),
                                 {"D", "vemo-1\r\nAA\r\n", "VEMO-2\r\nBB\r\n", oversized,
                                  std::string("\x02\x3E\x91\x5B\x00\x01\x02\r\n\x04VEMO  \r\n", 17), "OTHER\r\n"});
        NetnsScope inHost(network_->Host());
        DiscoverOnAdapter(Address("192.168.1.10"), results, "Vemo");
        device.Join();
        request = device.request;
        from = device.from;
    }
    EXPECT_EQ(request, "D");
    EXPECT_EQ(from, "192.168.1.10:30303");
    ASSERT_EQ(results.size(), 3u);
    for (const DiscoverResult& result : results)
        EXPECT_EQ(DiscoveryAddressText(result.address), "192.168.1.20");
    EXPECT_EQ(results[0].name, "VEMO-2");
    EXPECT_EQ(results[0].mac, "BB");
    // The receive keeps 1499 bytes of a longer datagram.
    EXPECT_EQ(results[1].name.size(), 1499u);
    EXPECT_EQ(results[1].name.find_first_not_of('x', 5), std::string::npos);
    EXPECT_EQ(results[1].mac, "");
    EXPECT_EQ(results[2].name, "VEMO");
    EXPECT_EQ(results[2].mac, "3E:91:5B:00:01:02");
}

TEST_F(DiscoveryNetworkTest, PortInUseOnTheAddressEndsTheRun) {
    Build(1);
    NetnsScope inHost(network_->Host());
    const int holder = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in taken{};
    taken.sin_family = AF_INET;
    taken.sin_port = htons(kDiscoveryPort);
    taken.sin_addr.s_addr = Address("192.168.1.10");
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&taken), sizeof taken), 0);
    LogCapture log;
    std::vector<DiscoverResult> results;
    try {
        DiscoverOnAdapter(Address("192.168.1.10"), results, "Vemo");
        ADD_FAILURE() << "no exception";
    } catch (const wruntime_error& e) {
        EXPECT_EQ(wruntime_error::FromWhat(e), "Unable to bind socket for IP detection");
    }
    EXPECT_TRUE(log.Contains("DiscoverIP: cannot bind socket")) << log.All();
    // The whole run ends at the first address that fails.
    EXPECT_THROW(DiscoverDevices("Vemo"), wruntime_error);
    close(holder);
}


// However a device sends its answer, the pass on the adapter hears it:
// answers by broadcast reach no socket bound to the adapter's own address.
struct WayCase {
    const char* what;
    const char* deviceAddress;
    AnswerWay way;
    const char* sender;
};

const WayCase kWayCases[] = {
    {"same network, to every host", "192.168.1.20/24", {"255.255.255.255"}, "192.168.1.20"},
    {"same network, to its broadcast address", "192.168.1.20/24", {"192.168.1.255"}, "192.168.1.20"},
    {"other network, to every host", "172.31.5.20/16", {"255.255.255.255"}, "172.31.5.20"},
};

TEST_F(DiscoveryNetworkTest, AnswersByBroadcastAreHeardOnTheAdapter) {
    for (const WayCase& c : kWayCases) {
        SCOPED_TRACE(c.what);
        Build(1, c.deviceAddress);
        std::vector<DiscoverResult> results;
        {
            ScriptedResponder device(network_->Device(), {"VEMO-7\r\nAB\r\n", "vemo-8\r\nCD\r\n"}, c.way);
            NetnsScope inHost(network_->Host());
            DiscoverOnAdapter(Address("192.168.1.10"), results, "Vemo");
        }
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(DiscoveryAddressText(results[0].address), c.sender);
        EXPECT_EQ(results[0].name, "VEMO-7");
        EXPECT_EQ(results[0].mac, "AB");
        network_.reset();
    }
}

TEST_F(DiscoveryNetworkTest, IdleWaitCountsFromTheLastDatagram) {
    Build(1, kOtherNetwork);
    std::vector<DiscoverResult> results;
    {
        // Each answer comes 0.8 s after the datagram before it, the second
        // 1.6 s after the request.
        ScriptedResponder device(network_->Device(), {"VEMO-1\r\n", "VEMO-2\r\n"}, {"255.255.255.255", 800});
        NetnsScope inHost(network_->Host());
        DiscoverOnAdapter(Address("192.168.1.10"), results, "Vemo");
    }
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].name, "VEMO-1");
    EXPECT_EQ(results[1].name, "VEMO-2");
}

size_t OpenDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// A socket bound to the discovery port on an address of the host, held by
// "another program" while it lives.
class PortHolder {
public:
    explicit PortHolder(const char* address) : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in taken{};
        taken.sin_family = AF_INET;
        taken.sin_port = htons(kDiscoveryPort);
        taken.sin_addr.s_addr = Address(address);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&taken), sizeof taken) != 0)
            throw std::runtime_error(std::string("cannot hold the port on ") + address);
    }
    ~PortHolder() { close(fd_); }

private:
    int fd_;
};

struct DescriptorCase {
    const char* what;
    const char* held;  // the port taken on this address, or nullptr
    std::function<bool()> stop;
    const char* thrown;  // nullptr: the pass ends normally
};

TEST_F(DiscoveryNetworkTest, NoDescriptorOutlivesAPass) {
    Build(1, kOtherNetwork);
    const DescriptorCase cases[] = {
        {"a whole pass", nullptr, nullptr, nullptr},
        {"the sending socket's bind fails", "192.168.1.10", nullptr, "Unable to bind socket for IP detection"},
        {"the broadcast listener's bind fails", "255.255.255.255", nullptr, "Unable to bind socket for IP detection"},
        {"a throw while the answers are awaited", nullptr,
         []() -> bool { throw std::runtime_error("stop asked"); },
         "stop asked"},
    };
    NetnsScope inHost(network_->Host());
    for (const DescriptorCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<PortHolder> holder = c.held ? std::make_unique<PortHolder>(c.held) : nullptr;
        const size_t before = OpenDescriptors();
        std::vector<DiscoverResult> results;
        std::string thrown;
        try {
            DiscoverOnAdapter(Address("192.168.1.10"), results, "Vemo", c.stop);
        } catch (const std::exception& e) {
            thrown = e.what();
        }
        EXPECT_EQ(thrown, c.thrown ? c.thrown : "");
        EXPECT_EQ(OpenDescriptors(), before);
    }
}

TEST_F(DiscoveryNetworkTest, CtrlCEndsTheSearchWithinASecond) {
    // Loopback and two adapters: three passes of a second at the least.
    Build(2, kOtherNetwork);
    ScriptedResponder device(network_->Device(), {"VEMO-5\r\n"}, {"255.255.255.255"});
    NetnsScope inHost(network_->Host());
    ToolProcess tool(VEMOCTL_PATH, {"discover"});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!device.Heard() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(device.Heard()) << "the search did not reach the first adapter";
    const auto interrupted = std::chrono::steady_clock::now();
    tool.Signal(SIGINT);
    const int code = tool.Wait(1000);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - interrupted).count();
    // Ended by the program itself, with what had answered (or the text
    // saying nothing had), not by the signal.
    EXPECT_TRUE(code == 0 || code == 1) << "exit " << code << " after " << ms << " ms";
    std::printf("vemoctl discover ended %.0f ms after Ctrl-C\n", ms);
}

}  // namespace
