#include "discoverip/discoverip.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <wx/translation.h>

#include "discoverip/localadapters.h"
#include "platform/socketapi.h"
#include "util/log.h"
#include "util/wruntimeerror.h"

namespace {

using Clock = std::chrono::steady_clock;

// A pass ends when this long passes without a new answer.
constexpr std::chrono::milliseconds kIdleWait{1000};
constexpr std::chrono::milliseconds kPassLimit{kDiscoveryPassLimitMs};
// How long a pass waits before it asks again whether to stop.
constexpr std::chrono::milliseconds kStopPoll{100};
// Answers are far shorter; the rest of a longer datagram is cut off.
constexpr size_t kMaxDatagram = 1499;

#define DISCOVER_LOG VEMO_LOG("discoverip", "DiscoverOnAdapter")

class UdpSocket {
public:
    UdpSocket() : socket_(Sockets::OpenUdp()) {}
    ~UdpSocket() { Sockets::Close(socket_); }
    UdpSocket(UdpSocket&& other) noexcept : socket_(other.socket_) { other.socket_ = Sockets::kNoSocket; }
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    UdpSocket& operator=(UdpSocket&&) = delete;
    Sockets::Handle Handle() const { return socket_; }

private:
    Sockets::Handle socket_;
};

[[noreturn]] void Fail(const char* logText, const wxString& message) {
    DISCOVER_LOG("%s", logText);
    throw wruntime_error(message);
}

void Bind(const UdpSocket& udp, uint32_t address, const std::string& interfaceName = std::string()) {
    if (udp.Handle() == Sockets::kNoSocket)
        Fail("DiscoverIP: cannot create socket", _("Unable to create socket for IP detection"));
    const uint16_t port = Sockets::NetworkPort(kDiscoveryPort);
    const bool bound = interfaceName.empty() ? Sockets::Bind(udp.Handle(), address, port)
                                             : Sockets::BindOnInterface(udp.Handle(), address, port, interfaceName);
    if (!bound)
        Fail("DiscoverIP: cannot bind socket", _("Unable to bind socket for IP detection"));
}

// The sending socket first: its bind tells whether the port is free on the
// address. Then, where the system gives a socket bound to a unicast address
// no broadcast datagrams (Linux), and the adapter has broadcasts, one socket
// for each broadcast address, tied to the adapter's interface: a device
// whose own address lies outside the adapter's network can answer no other
// way.
std::vector<UdpSocket> OpenSockets(const LocalAdapter& adapter) {
    std::vector<UdpSocket> sockets;
    sockets.emplace_back();
    Bind(sockets.back(), adapter.address);
    if (!adapter.broadcasts || Sockets::BoundSocketHearsBroadcasts())
        return sockets;
    std::vector<uint32_t> broadcasts = {Sockets::BroadcastAddress()};
    if (adapter.broadcast != 0 && adapter.broadcast != broadcasts.front())
        broadcasts.push_back(adapter.broadcast);
    for (uint32_t broadcast : broadcasts) {
        sockets.emplace_back();
        Bind(sockets.back(), broadcast, adapter.interfaceName);
    }
    return sockets;
}

void SendRequest(const UdpSocket& udp) {
    Sockets::AllowBroadcast(udp.Handle());
    const uint16_t port = Sockets::NetworkPort(kDiscoveryPort);
    if (Sockets::SendTo(udp.Handle(), &kDiscoveryRequest, 1, Sockets::BroadcastAddress(), port) != 1)
        Fail("DiscoverIP: cannot send discover command", _("Unable to send discover command"));
}

enum class Received { Failed, Nothing, NewAnswer };

// One datagram that the wait found waiting. An answer already in this
// pass's results (from `passStart` on) is not listed again.
Received ReceiveOne(Sockets::Handle socket, std::vector<DiscoverResult>& results, size_t passStart,
                    const std::string& deviceTypeName) {
    char buffer[kMaxDatagram];
    uint32_t sender = 0;
    const long n = Sockets::ReceiveFrom(socket, buffer, sizeof buffer, &sender);
    if (n < 0) {
        const int error = Sockets::LastError();
        return Sockets::Interrupted(error) || Sockets::WouldBlock(error) ? Received::Nothing : Received::Failed;
    }
    std::optional<DiscoverResult> result =
        ReadDiscoveryDatagram(sender, buffer, static_cast<size_t>(n), deviceTypeName);
    if (!result || std::find(results.begin() + static_cast<std::ptrdiff_t>(passStart), results.end(), *result) !=
                       results.end())
        return Received::Nothing;
    results.push_back(std::move(*result));
    return Received::NewAnswer;
}

// Until a second passes without a new answer on any of the sockets, the
// pass limit is reached, a receive fails, or stop says so. Only new answers
// prolong the wait: the program's own request, a device of another type,
// an answer heard before or anything else sent to the port does not.
void CollectAnswers(const std::vector<UdpSocket>& sockets, std::vector<DiscoverResult>& results,
                    const std::string& deviceTypeName, const DiscoveryStop& stop) {
    std::vector<Sockets::Handle> handles;
    for (const UdpSocket& udp : sockets)
        handles.push_back(udp.Handle());
    const size_t passStart = results.size();
    const Clock::time_point limit = Clock::now() + kPassLimit;
    Clock::time_point idleEnd = Clock::now() + kIdleWait;
    for (;;) {
        if (stop && stop())
            return;
        const Clock::time_point now = Clock::now();
        const Clock::time_point end = std::min(idleEnd, limit);
        if (now >= end)
            return;
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(end - now);
        if (stop)
            wait = std::min(wait, kStopPoll);
        std::vector<Sockets::Handle> ready;
        if (!Sockets::WaitForInput(handles, static_cast<int>(wait.count()), &ready))
            return;
        for (Sockets::Handle socket : ready) {
            const Received received = ReceiveOne(socket, results, passStart, deviceTypeName);
            if (received == Received::Failed)
                return;
            if (received == Received::NewAnswer)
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

std::vector<DiscoverResult> DiscoverDevices(const std::string& deviceTypeName, const DiscoveryStop& stop,
                                            std::vector<DiscoveryFailure>* failures) {
    std::vector<DiscoverResult> results;
    std::exception_ptr first;
    for (const LocalAdapter& adapter : LocalAdapters()) {
        if (stop && stop())
            break;
        try {
            DiscoverOn(adapter, results, deviceTypeName, stop);
        } catch (const wruntime_error& e) {
            VEMO_LOG("discoverip", "DiscoverDevices")("Discovery on %s failed: %s",
                                                      DiscoveryAddressText(adapter.address), e.what());
            if (!first)
                first = std::current_exception();
            if (failures)
                failures->push_back({adapter.address, wruntime_error::FromWhat(e)});
        }
    }
    if (results.empty() && first)
        std::rethrow_exception(first);
    return results;
}

wxString NoDeviceFoundText() {
    return _("No device found!\n\nPlease ensure that the device is powered on and is connected to your network.");
}

wxString DiscoveryText(const std::string& text) {
    return wxString(text.c_str(), wxConvLibc);
}
