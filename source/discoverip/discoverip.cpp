#include "discoverip/discoverip.h"

#include <wx/translation.h>

#include "platform/socketapi.h"
#include "util/log.h"
#include "util/wruntimeerror.h"

namespace {

constexpr char kRequest = 'D';
constexpr int kReceiveTimeoutMs = 1000;
// Answers are far shorter; the rest of a longer datagram is cut off.
constexpr size_t kMaxDatagram = 1499;

#define DISCOVER_LOG VEMO_LOG("discoverip", "DiscoverOnAdapter")

class UdpSocket {
public:
    UdpSocket() : socket_(Sockets::OpenUdp()) {}
    ~UdpSocket() { Sockets::Close(socket_); }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    Sockets::Handle Handle() const { return socket_; }

private:
    Sockets::Handle socket_;
};

[[noreturn]] void Fail(const char* logText, const wxString& message) {
    DISCOVER_LOG("%s", logText);
    throw wruntime_error(message);
}

void PrepareSocket(const UdpSocket& udp, uint32_t localAddress) {
    if (udp.Handle() == Sockets::kNoSocket)
        Fail("DiscoverIP: cannot create socket", _("Unable to create socket for IP detection"));
    if (!Sockets::Bind(udp.Handle(), localAddress, Sockets::NetworkPort(kDiscoveryPort)))
        Fail("DiscoverIP: cannot bind socket", _("Unable to bind socket for IP detection"));
    Sockets::SetReceiveTimeout(udp.Handle(), kReceiveTimeoutMs);
    Sockets::AllowBroadcast(udp.Handle());
}

void SendRequest(const UdpSocket& udp) {
    const uint16_t port = Sockets::NetworkPort(kDiscoveryPort);
    if (Sockets::SendTo(udp.Handle(), &kRequest, 1, Sockets::BroadcastAddress(), port) != 1)
        Fail("DiscoverIP: cannot send discover command", _("Unable to send discover command"));
}

// Until a receive fails: the time-out without a datagram, or an error.
void CollectAnswers(const UdpSocket& udp, std::vector<DiscoverResult>& results,
                    const std::string& deviceTypeName) {
    char buffer[kMaxDatagram];
    for (;;) {
        uint32_t sender = 0;
        const long n = Sockets::ReceiveFrom(udp.Handle(), buffer, sizeof buffer, &sender);
        if (n < 0 && Sockets::Interrupted(Sockets::LastError()))
            continue;
        if (n < 0)
            return;
        std::optional<DiscoverResult> result =
            ReadDiscoveryDatagram(sender, buffer, static_cast<size_t>(n), deviceTypeName);
        if (result)
            results.push_back(std::move(*result));
    }
}

}  // namespace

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
