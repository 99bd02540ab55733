// The socket layer both systems share; what differs between POSIX sockets
// and Winsock is behind the calls of socketsystem.h.
#include "platform/socketapi.h"

#include "platform/socketsystem.h"

namespace Sockets {

namespace {
// Address and port are stored as given, so callers pass network byte order, for instance from
// NetworkPort.
sockaddr_in Endpoint(uint32_t address, uint16_t port) {
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = port;
    endpoint.sin_addr.s_addr = address;
    return endpoint;
}

const sockaddr* AsAddress(const sockaddr_in& endpoint) {
    return reinterpret_cast<const sockaddr*>(&endpoint);
}

// The option is passed by address with sizeof the value: an int literal 1 gives a 4-byte int
// option. Any failure of setsockopt is ignored.
template <typename Value>
void SetOption(Handle socket, int level, int name, Value value) {
    setsockopt(System::Of(socket), level, name, reinterpret_cast<const char*>(&value), sizeof value);
}
}  // namespace

bool Resolve(const wxString& host, uint32_t* address) {
    // Resolving may be the first socket call of the process, so the library is started first.
    System::Start();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // The SOCK_STREAM hint keeps getaddrinfo to one entry per address instead of one per socket
    // type, and only the first entry is used. On failure, *address is left unchanged.
    if (getaddrinfo(host.utf8_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    *address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

// On a little-endian machine, port 80 (0x0050) becomes 0x5000, whose bytes in memory are 00 50.
uint16_t NetworkPort(unsigned short port) {
    return htons(port);
}

uint32_t BroadcastAddress() {
    return htonl(INADDR_BROADCAST);
}

Handle OpenTcp() {
    return System::Open(SOCK_STREAM, IPPROTO_TCP);
}

Handle OpenUdp() {
    return System::Open(SOCK_DGRAM, IPPROTO_UDP);
}

// kNoSocket is skipped, so a handle that failed to open can be passed here without a check.
void Close(Handle socket) {
    if (socket != kNoSocket)
        System::CloseNative(socket);
}

int LastError() {
    return System::LastError();
}

// On a non-blocking socket this usually returns the in-progress error. The caller then tests
// WouldBlock, waits with WaitFor(Ready::Out) and reads the outcome with ConnectResult.
int StartConnect(Handle socket, uint32_t address, uint16_t port) {
    const sockaddr_in endpoint = Endpoint(address, port);
    return connect(System::Of(socket), AsAddress(endpoint), sizeof endpoint) == 0 ? 0 : System::LastError();
}

// SO_ERROR holds the outcome of the connect that was under way; a failure of getsockopt itself is
// returned as its own error.
int ConnectResult(Handle socket) {
    int error = 0;
    System::AddressLength length = sizeof error;
    if (getsockopt(System::Of(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
        return System::LastError();
    return error;
}

void SetNoDelay(Handle socket) {
    SetOption(socket, IPPROTO_TCP, TCP_NODELAY, 1);
}

long Receive(Handle socket, void* buffer, size_t size) {
    return recv(System::Of(socket), static_cast<char*>(buffer), static_cast<int>(size), System::kReceiveFlags);
}

long Send(Handle socket, const void* data, size_t size) {
    return send(System::Of(socket), static_cast<const char*>(data), static_cast<int>(size), System::kSendFlags);
}

bool Bind(Handle socket, uint32_t address, uint16_t port) {
    const sockaddr_in local = Endpoint(address, port);
    return bind(System::Of(socket), AsAddress(local), sizeof local) == 0;
}

bool BindOnInterface(Handle socket, uint32_t address, uint16_t port, const std::string& interfaceName) {
    // The tie must come before the bind; if the tie fails, no bind is tried and false is returned.
    return System::TieToInterface(socket, interfaceName) && Bind(socket, address, port);
}

void AllowBroadcast(Handle socket) {
    SetOption(socket, SOL_SOCKET, SO_BROADCAST, 1);
}

long SendTo(Handle socket, const void* data, size_t size, uint32_t address, uint16_t port) {
    const sockaddr_in to = Endpoint(address, port);
    return sendto(System::Of(socket), static_cast<const char*>(data), static_cast<int>(size), System::kSendFlags,
                  AsAddress(to), sizeof to);
}

long ReceiveFrom(Handle socket, void* buffer, size_t size, uint32_t* sender) {
    sockaddr_in from{};
    System::AddressLength fromSize = sizeof from;
    const long n = recvfrom(System::Of(socket), static_cast<char*>(buffer), static_cast<int>(size),
                            System::kReceiveFlags, reinterpret_cast<sockaddr*>(&from), &fromSize);
    *sender = from.sin_addr.s_addr;
    // The raw result of recvfrom goes through DatagramResult so that both systems report
    // truncation and ICMP errors alike.
    return System::DatagramResult(n, size);
}

}  // namespace Sockets
