#include "discoverip/discoverip.h"

#include <cerrno>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <wx/translation.h>

#include "util/log.h"
#include "util/wruntimeerror.h"

namespace {

constexpr int kReceiveTimeoutMs = 1000;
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
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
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

void PrepareSocket(const UdpSocket& udp, uint32_t localAddress) {
    if (udp.Fd() < 0)
        Fail("DiscoverIP: cannot create socket", _("Unable to create socket for IP detection"));
    const sockaddr_in local = Endpoint(localAddress);
    if (bind(udp.Fd(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
        Fail("DiscoverIP: cannot bind socket", _("Unable to bind socket for IP detection"));
    timeval timeout{kReceiveTimeoutMs / 1000, (kReceiveTimeoutMs % 1000) * 1000};
    setsockopt(udp.Fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    const int on = 1;
    setsockopt(udp.Fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
}

void SendRequest(const UdpSocket& udp) {
    const sockaddr_in everyone = Endpoint(htonl(INADDR_BROADCAST));
    if (sendto(udp.Fd(), &kDiscoveryRequest, 1, 0, reinterpret_cast<const sockaddr*>(&everyone), sizeof everyone) != 1)
        Fail("DiscoverIP: cannot send discover command", _("Unable to send discover command"));
}

// Until a receive fails: the time-out without a datagram, or an error.
void CollectAnswers(const UdpSocket& udp, std::vector<DiscoverResult>& results,
                    const std::string& deviceTypeName) {
    char buffer[kMaxDatagram];
    for (;;) {
        sockaddr_in sender{};
        socklen_t senderSize = sizeof sender;
        const ssize_t n =
            recvfrom(udp.Fd(), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &senderSize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return;
        std::optional<DiscoverResult> result =
            ReadDiscoveryDatagram(sender.sin_addr.s_addr, buffer, static_cast<size_t>(n), deviceTypeName);
        if (result)
            results.push_back(std::move(*result));
    }
}

}  // namespace

std::vector<uint32_t> LocalIPv4Addresses() {
    std::vector<uint32_t> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return addresses;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface that is down keeps its address but cannot send.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP))
            continue;
        addresses.push_back(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
    }
    freeifaddrs(list);
    return addresses;
}

void DiscoverOnAdapter(uint32_t localAddress, std::vector<DiscoverResult>& results,
                       const std::string& deviceTypeName) {
    const UdpSocket udp;
    PrepareSocket(udp, localAddress);
    SendRequest(udp);
    CollectAnswers(udp, results, deviceTypeName);
}

std::vector<DiscoverResult> DiscoverDevices(const std::string& deviceTypeName) {
    std::vector<DiscoverResult> results;
    for (uint32_t address : LocalIPv4Addresses())
        DiscoverOnAdapter(address, results, deviceTypeName);
    return results;
}

wxString NoDeviceFoundText() {
    return _("No device found!\n\nPlease ensure that the device is powered on and is connected to your network.");
}

wxString DiscoveryText(const std::string& text) {
    return wxString(text.c_str(), wxConvLibc);
}
