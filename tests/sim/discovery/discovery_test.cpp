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
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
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
    {"escape sequences in a name are shown, not obeyed", 1, {"--discovery-name", "VEMO-\x1b]0;owned\x07\x1b[2J"},
     {"discover"}, 0, "192.168.1.20     VEMO-\\x1b]0;owned\\x07\\x1b[2J  3E:91:5B:00:01:02\n"},
    {"escape sequences in a name, as JSON", 1, {"--discovery-name", "VEMO-\x1b[2J\x7f"}, {"discover", "--json"}, 0,
     "[{\"address\": \"192.168.1.20\", \"name\": \"VEMO-\\u001b[2J\\u007f\", \"mac\": \"3E:91:5B:00:01:02\"}]\n"},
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

// Another program's socket on the discovery port of one adapter's address;
// -1 when it could not be bound.
int HoldDiscoveryPort(const char* address) {
    const int holder = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in taken{};
    taken.sin_family = AF_INET;
    taken.sin_port = htons(kDiscoveryPort);
    taken.sin_addr.s_addr = Address(address);
    if (bind(holder, reinterpret_cast<sockaddr*>(&taken), sizeof taken) != 0) {
        close(holder);
        return -1;
    }
    return holder;
}

TEST_F(DiscoveryNetworkTest, PortInUseOnTheOnlyAdapterIsReported) {
    Build(1);
    NetnsScope inHost(network_->Host());
    const int holder = HoldDiscoveryPort("192.168.1.10");
    ASSERT_GE(holder, 0) << "the port could not be taken first";
    LogCapture log;
    std::vector<DiscoverResult> results;
    try {
        DiscoverOnAdapter(Address("192.168.1.10"), results, "Vemo");
        ADD_FAILURE() << "no exception";
    } catch (const wruntime_error& e) {
        EXPECT_EQ(wruntime_error::FromWhat(e), "Unable to bind socket for IP detection");
    }
    EXPECT_TRUE(log.Contains("DiscoverIP: cannot bind socket")) << log.All();
    // No other adapter found a device: the failure, not "no device", is
    // what the run reports.
    EXPECT_THROW(DiscoverDevices("Vemo"), wruntime_error);
    close(holder);
}

// Another program holds the discovery port on the second adapter: the
// first adapter's answers are kept, and the reader learns where the search
// could not look.
TEST_F(DiscoveryNetworkTest, PortInUseOnOneAdapterKeepsTheOthersAnswers) {
    Build(2);
    StartResponder({});
    NetnsScope inHost(network_->Host());
    const int holder = HoldDiscoveryPort("192.168.1.11");
    ASSERT_GE(holder, 0) << "the port could not be taken first";
    std::vector<DiscoveryFailure> failures;
    const std::vector<DiscoverResult> results = DiscoverDevices("Vemo", nullptr, &failures);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(DiscoveryAddressText(results[0].address), "192.168.1.20");
    EXPECT_EQ(results[0].name, "VEMO-1234");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(DiscoveryAddressText(failures[0].address), "192.168.1.11");
    EXPECT_EQ(failures[0].message, "Unable to bind socket for IP detection");
    const ToolResult tool = RunTool(VEMOCTL_PATH, {"discover"});
    EXPECT_EQ(tool.code, 0) << tool.err;
    EXPECT_EQ(tool.out, "192.168.1.20     VEMO-1234  3E:91:5B:00:01:02\n");
    EXPECT_EQ(tool.err, "The search on 192.168.1.11 failed: Unable to bind socket for IP detection\n");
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

// Beside the devices, a sender that never stops: another PC searching over
// and over (its requests broadcast), a device that keeps announcing itself
// (under a new name each time when `newNames`), and stray datagrams sent to
// the host's addresses, each every 20 ms.
class ChattySender {
public:
    explicit ChattySender(const std::string& ns, bool newNames = false) : newNames_(newNames) {
        NetnsScope inDevice(ns);
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        sockaddr_in own{};
        own.sin_family = AF_INET;
        own.sin_port = htons(kDiscoveryPort);
        own.sin_addr.s_addr = Address("192.168.1.20");
        if (fd_ < 0 || setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
            setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
            setsockopt(fd_, SOL_SOCKET, SO_BINDTODEVICE, "br0", 3) != 0)
            throw std::runtime_error("chatty sender: cannot make its socket");
        // From the device's own address but another port than the responder's.
        own.sin_port = 0;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&own), sizeof own) != 0)
            throw std::runtime_error("chatty sender: cannot bind");
        thread_ = std::thread([this] { Run(); });
    }
    ~ChattySender() {
        stop_ = true;
        thread_.join();
        close(fd_);
    }
    size_t Sent() const { return sent_; }

private:
    void Run() {
        std::pair<const char*, std::string> datagrams[] = {
            {"255.255.255.255", "D"},
            {"255.255.255.255", "VEMO-CHATTY\r\nAA:BB:CC:00:00:01\r\n"},
            {"192.168.1.10", "hello?"},
            {"192.168.1.11", std::string(1200, 'x')},
        };
        for (size_t round = 0; !stop_; ++round) {
            if (newNames_)
                datagrams[1].second = "VEMO-NEW-" + std::to_string(round) + "\r\nAA:BB:CC:00:00:01\r\n";
            for (const auto& [to, bytes] : datagrams) {
                sockaddr_in target{};
                target.sin_family = AF_INET;
                target.sin_port = htons(kDiscoveryPort);
                target.sin_addr.s_addr = Address(to);
                if (sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target) > 0)
                    ++sent_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    bool newNames_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> sent_{0};
    std::thread thread_;
};

// With a chatty sender on the segment the search still ends within its
// limit, loopback and two adapters at most three passes' limits, and lists
// every device once per adapter: the simulated device and the chatty one.
TEST_F(DiscoveryNetworkTest, AChattySenderCannotKeepTheSearchGoing) {
    Build(2);
    StartResponder({});
    ChattySender chatty(network_->Device());
    NetnsScope inHost(network_->Host());
    const auto start = std::chrono::steady_clock::now();
    ToolProcess tool(VEMOCTL_PATH, {"discover", "--json"});
    const int code = tool.Wait(3 * kDiscoveryPassLimitMs + 5000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(code, 0) << "still searching after " << seconds << " s\n" << tool.Err();
    EXPECT_GT(chatty.Sent(), 100u);
    const nlohmann::json found = nlohmann::json::parse(tool.Out());
    std::map<std::string, int> listed;
    for (const auto& device : found)
        ++listed[device["address"].get<std::string>() + " " + device["name"].get<std::string>()];
    const std::map<std::string, int> expected = {{"192.168.1.20 VEMO-1234", 2}, {"192.168.1.20 VEMO-CHATTY", 2}};
    EXPECT_EQ(listed, expected) << tool.Out();
    std::printf("search with a chatty sender beside the device: %.1f s, %zu datagrams sent meanwhile\n", seconds,
                chatty.Sent());
    // The library's own pass: the same within its limit.
    std::vector<DiscoverResult> results;
    const auto passStart = std::chrono::steady_clock::now();
    DiscoverOnAdapter(Address("192.168.1.10"), results, "Vemo");
    const double pass = std::chrono::duration<double>(std::chrono::steady_clock::now() - passStart).count();
    EXPECT_LE(pass, kDiscoveryPassLimitMs / 1000.0 + 0.5);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].name == "VEMO-1234" ? results[1].name : results[0].name, "VEMO-CHATTY");
}

// A sender whose every answer is new (a new name each time) keeps each pass
// going until its limit, and no longer: the search ends within three limits
// with the simulated device found on both adapters.
TEST_F(DiscoveryNetworkTest, EverNewAnswersMeetThePassLimit) {
    Build(2);
    StartResponder({});
    ChattySender chatty(network_->Device(), true);
    NetnsScope inHost(network_->Host());
    const auto start = std::chrono::steady_clock::now();
    ToolProcess tool(VEMOCTL_PATH, {"discover", "--json"});
    const int code = tool.Wait(3 * kDiscoveryPassLimitMs + 5000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(code, 0) << "still searching after " << seconds << " s\n" << tool.Err();
    const nlohmann::json found = nlohmann::json::parse(tool.Out());
    int device = 0;
    size_t others = 0;
    for (const auto& answer : found) {
        if (answer["name"] == "VEMO-1234")
            ++device;
        else
            ++others;
    }
    EXPECT_EQ(device, 2) << tool.Out();
    // Two passes of about three seconds, fifty a second from the sender.
    EXPECT_GT(others, 100u);
    std::printf("search with ever-new answers beside the device: %.1f s, %zu of them listed\n", seconds, others);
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
