#include "testnetwork.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <stdexcept>
#include <unistd.h>

#include "toolprocess.h"

namespace {

constexpr const char* kPrefix = "vemotest-";
constexpr const char* kNetnsFolder = "/run/netns";

std::string IpTool() {
    for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"})
        if (access(path, X_OK) == 0)
            return path;
    return std::string();
}

ToolResult RunIp(const std::vector<std::string>& args) {
    const std::string ip = IpTool();
    if (ip.empty())
        return ToolResult{127, "", "the ip tool (iproute2) is not installed"};
    return RunTool(ip, args, {}, 10000);
}

void MustRunIp(const std::vector<std::string>& args) {
    const ToolResult result = RunIp(args);
    if (result.code != 0) {
        std::string command = "ip";
        for (const std::string& arg : args)
            command += " " + arg;
        throw std::runtime_error(command + ": " + result.err);
    }
}

std::string UniqueName(const char* role) {
    static std::atomic<int> counter{0};
    return kPrefix + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" + role;
}

// Namespaces of test processes that ended without removing them.
void RemoveLeftovers() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kNetnsFolder, error)) {
        const std::string name = entry.path().filename();
        if (name.rfind(kPrefix, 0) != 0)
            continue;
        const pid_t owner = static_cast<pid_t>(std::atol(name.c_str() + std::char_traits<char>::length(kPrefix)));
        if (owner > 0 && kill(owner, 0) != 0 && errno == ESRCH)
            RunIp({"netns", "del", name});
    }
}

}  // namespace

std::string TestNetwork::Unavailable() {
    static const std::string reason = [] {
        const std::string probe = UniqueName("probe");
        const ToolResult result = RunIp({"netns", "add", probe});
        if (result.code != 0)
            return "network namespaces cannot be made here (root and iproute2 needed): " + result.err;
        RunIp({"netns", "del", probe});
        return std::string();
    }();
    return reason;
}

TestNetwork::TestNetwork(int adapters, const std::string& deviceAddress)
    : host_(UniqueName("host")), device_(UniqueName("device")) {
    RemoveLeftovers();
    try {
        Build(adapters, deviceAddress);
    } catch (...) {
        RunIp({"netns", "del", host_});
        RunIp({"netns", "del", device_});
        throw;
    }
}

TestNetwork::~TestNetwork() {
    RunIp({"netns", "del", host_});
    RunIp({"netns", "del", device_});
}

std::string TestNetwork::HostAddress(int adapter) {
    return "192.168.1." + std::to_string(10 + adapter);
}

void TestNetwork::Ip(const std::string& ns, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"-n", ns};
    all.insert(all.end(), args.begin(), args.end());
    MustRunIp(all);
}

void TestNetwork::Build(int adapters, const std::string& deviceAddress) {
    MustRunIp({"netns", "add", host_});
    MustRunIp({"netns", "add", device_});
    for (const std::string& ns : {host_, device_}) {
        // New namespaces take the machine's reverse-path filter, which drops
        // a datagram from a network with no route back to it (the answer of
        // a device on another network, the request seen by that device);
        // a PC with a default route and a device take them. Set before the
        // interfaces are made, which copy the default.
        MustRunIp({"netns", "exec", ns, "sysctl", "-q", "-w", "net.ipv4.conf.all.rp_filter=0",
                   "net.ipv4.conf.default.rp_filter=0"});
        Ip(ns, {"link", "set", "lo", "up"});
    }
    Ip(device_, {"link", "add", "br0", "type", "bridge"});
    Ip(device_, {"addr", "add", deviceAddress, "brd", "+", "dev", "br0"});
    Ip(device_, {"link", "set", "br0", "up"});
    for (int i = 0; i < adapters; ++i) {
        const std::string hostEnd = "vh" + std::to_string(i);
        const std::string deviceEnd = "vd" + std::to_string(i);
        // Made inside the host namespace with its peer sent straight to the
        // device: neither end ever appears among the machine's interfaces.
        Ip(host_, {"link", "add", hostEnd, "type", "veth", "peer", "name", deviceEnd, "netns", device_});
        Ip(host_, {"addr", "add", HostAddress(i) + "/24", "brd", "+", "dev", hostEnd});
        Ip(host_, {"link", "set", hostEnd, "up"});
        Ip(device_, {"link", "set", deviceEnd, "master", "br0"});
        Ip(device_, {"link", "set", deviceEnd, "up"});
    }
}

NetnsScope::NetnsScope(const std::string& name) {
    previous_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const int target = open((std::string(kNetnsFolder) + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    const bool entered = previous_ >= 0 && target >= 0 && setns(target, CLONE_NEWNET) == 0;
    if (target >= 0)
        close(target);
    if (!entered) {
        if (previous_ >= 0)
            close(previous_);
        throw std::runtime_error("cannot enter the network namespace " + name);
    }
}

NetnsScope::~NetnsScope() {
    // Back where the thread was; failing here would leave a test thread in
    // a namespace that is about to go.
    if (setns(previous_, CLONE_NEWNET) != 0)
        std::abort();
    close(previous_);
}
