#pragma once

#include <string>
#include <vector>

// A network of its own for a test, made of network namespaces: a "host"
// where the program runs and a "device" where vemo-sim answers. The host has
// its loopback and one adapter per veth pair (192.168.1.10, .11, ...); the
// device joins the other ends of all pairs in one bridge at 192.168.1.20, so
// every host adapter is on the same network, or at an address of another
// network (a device with a wrong static address), which the host can reach
// by broadcast only. Nothing is made outside the two namespaces, and a
// broadcast sent in them stays there. Needs root; the namespaces go when the
// object does (and those a crashed test process left behind go with the
// next test network).
class TestNetwork {
public:
    static constexpr const char* kDeviceAddress = "192.168.1.20";
    static constexpr const char* kForeignDeviceAddress = "172.31.5.20";

    // Empty when this process can make network namespaces, else the reason.
    static std::string Unavailable();

    // deviceAddress with its prefix length, "172.31.5.20/16".
    explicit TestNetwork(int adapters, const std::string& deviceAddress = std::string(kDeviceAddress) + "/24");
    // throws std::runtime_error
    ~TestNetwork();
    TestNetwork(const TestNetwork&) = delete;
    TestNetwork& operator=(const TestNetwork&) = delete;

    const std::string& Host() const { return host_; }
    const std::string& Device() const { return device_; }
    static std::string HostAddress(int adapter);

    // Runs "ip -n <ns> args..."; throws with ip's message when it fails.
    static void Ip(const std::string& ns, const std::vector<std::string>& args);

private:
    void Build(int adapters, const std::string& deviceAddress);

    std::string host_;
    std::string device_;
};

// The calling thread inside a namespace made by TestNetwork while the scope
// lives; what it creates meanwhile (sockets, threads, child processes) stays
// in that namespace. Scopes nest.
class NetnsScope {
public:
    explicit NetnsScope(const std::string& name);  // throws std::runtime_error
    ~NetnsScope();
    NetnsScope(const NetnsScope&) = delete;
    NetnsScope& operator=(const NetnsScope&) = delete;

private:
    int previous_ = -1;
};
