#include "discoverip/discoverip.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/translation.h>

#include "discoverip/localadapters.h"
#include "util/log.h"
#include "util/wruntimeerror.h"

namespace {

using Clock = std::chrono::steady_clock;

// A pass ends when this long passes without a datagram.
constexpr std::chrono::milliseconds kIdleWait{1000};
// How long a pass waits before it asks again whether to stop.
constexpr std::chrono::milliseconds kStopPoll{100};
// Answers are far shorter; the rest of a longer datagram is cut off.
constexpr size_t kMaxDatagram = 1499;

#define DISCOVER_LOG VEMO_LOG("discoverip", "DiscoverOnAdapter")

class UdpSocket {
public:
    UdpSocket() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~UdpSocket() {
        if (fd_ >= 0)
            close(fd_);
    }
    UdpSocket(UdpSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    UdpSocket& operator=(UdpSocket&&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

sockaddr_in Endpoint(uint32_t address) {
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = htons(kDiscoveryPort);
    endpoint.sin_addr.s_addr = address;
    return endpoint;
}

[[noreturn]] void Fail(const char* logText, const wxString& message) {
    DISCOVER_LOG("%s", logText);
    throw wruntime_error(message);
}

void Bind(const UdpSocket& udp, uint32_t address, const std::string& interfaceName = std::string()) {
    if (udp.Fd() < 0)
        Fail("DiscoverIP: cannot create socket", _("Unable to create socket for IP detection"));
    const sockaddr_in local = Endpoint(address);
    const bool tied = interfaceName.empty() || setsockopt(udp.Fd(), SOL_SOCKET, SO_BINDTODEVICE,
                                                          interfaceName.c_str(), interfaceName.size()) == 0;
    if (!tied || bind(udp.Fd(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        Fail("DiscoverIP: cannot bind socket", _("Unable to bind socket for IP detection"));
}

// The sending socket first: its bind tells whether the port is free on the
// address. Then, on an adapter that has broadcasts, one socket for each
// broadcast address, tied to the adapter's interface: Linux gives a socket
// bound to a unicast address no broadcast datagrams, and a device whose own
// address lies outside the adapter's network can answer no other way.
std::vector<UdpSocket> OpenSockets(const LocalAdapter& adapter) {
    std::vector<UdpSocket> sockets;
    sockets.emplace_back();
    Bind(sockets.back(), adapter.address);
    if (!adapter.broadcasts)
        return sockets;
    std::vector<uint32_t> broadcasts = {htonl(INADDR_BROADCAST)};
    if (adapter.broadcast != 0 && adapter.broadcast != broadcasts.front())
        broadcasts.push_back(adapter.broadcast);
    for (uint32_t broadcast : broadcasts) {
        sockets.emplace_back();
        Bind(sockets.back(), broadcast, adapter.interfaceName);
    }
    return sockets;
}

void SendRequest(const UdpSocket& udp) {
    const int on = 1;
    setsockopt(udp.Fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    const sockaddr_in everyone = Endpoint(htonl(INADDR_BROADCAST));
    if (sendto(udp.Fd(), &kDiscoveryRequest, 1, 0, reinterpret_cast<const sockaddr*>(&everyone), sizeof everyone) != 1)
        Fail("DiscoverIP: cannot send discover command", _("Unable to send discover command"));
}

// One datagram that poll found waiting; false when the receive failed.
bool ReceiveOne(int fd, std::vector<DiscoverResult>& results, const std::string& deviceTypeName) {
    char buffer[kMaxDatagram];
    sockaddr_in sender{};
    socklen_t senderSize = sizeof sender;
    const ssize_t n =
        recvfrom(fd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sender), &senderSize);
    if (n < 0)
        return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
    std::optional<DiscoverResult> result =
        ReadDiscoveryDatagram(sender.sin_addr.s_addr, buffer, static_cast<size_t>(n), deviceTypeName);
    if (result)
        results.push_back(std::move(*result));
    return true;
}

// Until a second passes without a datagram on any of the sockets, a receive
// fails, or stop says so.
void CollectAnswers(const std::vector<UdpSocket>& sockets, std::vector<DiscoverResult>& results,
                    const std::string& deviceTypeName, const DiscoveryStop& stop) {
    std::vector<pollfd> polled;
    for (const UdpSocket& udp : sockets)
        polled.push_back(pollfd{udp.Fd(), POLLIN, 0});
    Clock::time_point idleEnd = Clock::now() + kIdleWait;
    for (;;) {
        if (stop && stop())
            return;
        const Clock::time_point now = Clock::now();
        if (now >= idleEnd)
            return;
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(idleEnd - now);
        if (stop)
            wait = std::min(wait, kStopPoll);
        const int ready = poll(polled.data(), polled.size(), static_cast<int>(wait.count()));
        if (ready < 0 && errno != EINTR)
            return;
        for (const pollfd& p : polled) {
            if (ready <= 0 || p.revents == 0)
                continue;
            if (!ReceiveOne(p.fd, results, deviceTypeName))
                return;
            idleEnd = Clock::now() + kIdleWait;
        }
    }
}

void DiscoverOn(const LocalAdapter& adapter, std::vector<DiscoverResult>& results, const std::string& deviceTypeName,
                const DiscoveryStop& stop) {
    const std::vector<UdpSocket> sockets = OpenSockets(adapter);
    SendRequest(sockets.front());
    CollectAnswers(sockets, results, deviceTypeName, stop);
}

}  // namespace

std::vector<uint32_t> LocalIPv4Addresses() {
    std::vector<uint32_t> addresses;
    for (const LocalAdapter& adapter : LocalAdapters())
        addresses.push_back(adapter.address);
    return addresses;
}

void DiscoverOnAdapter(uint32_t localAddress, std::vector<DiscoverResult>& results,
                       const std::string& deviceTypeName, const DiscoveryStop& stop) {
    // An address that is not (or no longer) local fails at its bind.
    LocalAdapter adapter;
    adapter.address = localAddress;
    for (const LocalAdapter& local : LocalAdapters())
        if (local.address == localAddress)
            adapter = local;
    DiscoverOn(adapter, results, deviceTypeName, stop);
}

std::vector<DiscoverResult> DiscoverDevices(const std::string& deviceTypeName, const DiscoveryStop& stop) {
    std::vector<DiscoverResult> results;
    for (const LocalAdapter& adapter : LocalAdapters()) {
        if (stop && stop())
            break;
        DiscoverOn(adapter, results, deviceTypeName, stop);
    }
    return results;
}

wxString NoDeviceFoundText() {
    return _("No device found!\n\nPlease ensure that the device is powered on and is connected to your network.");
}

wxString DiscoveryText(const std::string& text) {
    return wxString(text.c_str(), wxConvLibc);
}
