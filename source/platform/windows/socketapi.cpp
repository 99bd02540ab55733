/*
 * The Sockets interface written straight against Winsock. Each call that resolves a name or opens
 * a socket first starts Winsock once. New sockets are then made non-inheritable and non-blocking,
 * because socket() takes no such flags here. Waits use select. ReceiveFrom rewrites two Winsock
 * results so that the discovery sees datagrams behave as on Linux.
 */
#include "platform/socketapi.h"

#include <mutex>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>
#include <vector>

namespace Sockets {

namespace {
// Winsock works only once started in the process; whoever opens the first
// socket starts it, and it stays up until the process ends.
void StartWinsock() {
    static std::once_flag started;
    // call_once starts Winsock only once even when threads open their first sockets together;
    // version 2.2 is requested.
    std::call_once(started, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
}

sockaddr_in Endpoint(uint32_t address, uint16_t port) {
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    endpoint.sin_port = port;
    endpoint.sin_addr.s_addr = address;
    return endpoint;
}

SOCKET S(Handle socket) {
    return static_cast<SOCKET>(socket);
}

// INVALID_SOCKET becomes kNoSocket before anything else touches it. The inherit flag is cleared
// afterwards because socket() cannot create a non-inheritable handle.
Handle Opened(SOCKET s) {
    if (s == INVALID_SOCKET)
        return kNoSocket;
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return static_cast<Handle>(s);
}

// FIONBIO with 1 makes the socket non-blocking. kNoSocket passes straight through, so OpenTcp and
// OpenUdp return kNoSocket when socket() failed.
Handle NonBlocking(Handle socket) {
    if (socket != kNoSocket) {
        u_long nonBlocking = 1;
        ioctlsocket(S(socket), FIONBIO, &nonBlocking);
    }
    return socket;
}
}  // namespace

bool Resolve(const wxString& host, uint32_t* address) {
    StartWinsock();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.utf8_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    *address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

uint16_t NetworkPort(unsigned short port) {
    return htons(port);
}

uint32_t BroadcastAddress() {
    return htonl(INADDR_BROADCAST);
}

Handle OpenTcp() {
    StartWinsock();
    return NonBlocking(Opened(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)));
}

Handle OpenUdp() {
    StartWinsock();
    return NonBlocking(Opened(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)));
}

void Close(Handle socket) {
    if (socket != kNoSocket)
        closesocket(S(socket));
}

int LastError() {
    return WSAGetLastError();
}

// WSAEALREADY counts too, since a connect repeated while the first is still under way reports it.
bool WouldBlock(int error) {
    return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS || error == WSAEALREADY;
}

bool Interrupted(int error) {
    return error == WSAEINTR;
}

wxSocketError ToSocketError(int error) {
    switch (error) {
        case 0: return wxSOCKET_NOERROR;
        case WSAEWOULDBLOCK:
        case WSAEINPROGRESS: return wxSOCKET_WOULDBLOCK;
        case WSAETIMEDOUT: return wxSOCKET_TIMEDOUT;
        case WSAENOBUFS: return wxSOCKET_MEMERR;
        case WSAENOTSOCK:
        case WSANOTINITIALISED: return wxSOCKET_INVSOCK;
        default: return wxSOCKET_IOERR;
    }
}

// A non-blocking connect under way reports WSAEWOULDBLOCK, which WouldBlock accepts.
int StartConnect(Handle socket, uint32_t address, uint16_t port) {
    const sockaddr_in endpoint = Endpoint(address, port);
    return connect(S(socket), reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint) == 0
               ? 0
               : WSAGetLastError();
}

int ConnectResult(Handle socket) {
    int error = 0;
    int len = sizeof error;
    if (getsockopt(S(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len) != 0)
        return WSAGetLastError();
    return error;
}

void SetNoDelay(Handle socket) {
    // Winsock takes a BOOL here; TRUE turns off Nagle's delay, so small writes go out at once.
    BOOL one = TRUE;
    setsockopt(S(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
}

// select rather than WSAPoll: WSAPoll does not report a refused
// connection, which a connect wait must see.
bool WaitFor(Handle socket, Ready what, int timeoutMs) {
    // For Ready::Out, the socket also goes into an exception set, because Winsock reports a failed
    // non-blocking connect there rather than as writable. Either outcome gives rc > 0, and
    // ConnectResult tells them apart.
    fd_set set;
    FD_ZERO(&set);
    FD_SET(S(socket), &set);
    fd_set failed;
    FD_ZERO(&failed);
    FD_SET(S(socket), &failed);
    // The milliseconds are split into seconds and microseconds: 1500 ms becomes {1, 500000}.
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    // Winsock ignores select's first argument, hence 0.
    const int rc = what == Ready::In ? select(0, &set, nullptr, nullptr, &timeout)
                                     : select(0, nullptr, &set, &failed, &timeout);
    return rc > 0;
}

// Flag 0 is enough: the socket is already non-blocking, and Windows raises no signal for a gone
// peer.
long Receive(Handle socket, void* buffer, size_t size) {
    return recv(S(socket), static_cast<char*>(buffer), static_cast<int>(size), 0);
}

long Send(Handle socket, const void* data, size_t size) {
    return send(S(socket), static_cast<const char*>(data), static_cast<int>(size), 0);
}

bool Bind(Handle socket, uint32_t address, uint16_t port) {
    const sockaddr_in local = Endpoint(address, port);
    return bind(S(socket), reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
}

// Windows has no SO_BINDTODEVICE; a socket bound to an address hears only
// that adapter already.
bool BindOnInterface(Handle socket, uint32_t address, uint16_t port, const std::string&) {
    return Bind(socket, address, port);
}

bool BoundSocketHearsBroadcasts() {
    return true;
}

bool WaitForInput(const std::vector<Handle>& sockets, int timeoutMs, std::vector<Handle>* ready) {
    fd_set set;
    FD_ZERO(&set);
    for (Handle socket : sockets)
        FD_SET(S(socket), &set);
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ready->clear();
    // select leaves only the ready sockets in the set, which the loop below reads back with
    // FD_ISSET.
    const int rc = select(0, &set, nullptr, nullptr, &timeout);
    // As on Linux, an interrupted wait returns true with an empty list.
    if (rc < 0)
        return WSAGetLastError() == WSAEINTR;
    for (Handle socket : sockets)
        if (FD_ISSET(S(socket), &set))
            ready->push_back(socket);
    return true;
}

void AllowBroadcast(Handle socket) {
    const BOOL on = TRUE;
    setsockopt(S(socket), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
}

long SendTo(Handle socket, const void* data, size_t size, uint32_t address, uint16_t port) {
    const sockaddr_in to = Endpoint(address, port);
    return sendto(S(socket), static_cast<const char*>(data), static_cast<int>(size), 0,
                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

long ReceiveFrom(Handle socket, void* buffer, size_t size, uint32_t* sender) {
    sockaddr_in from{};
    int fromSize = sizeof from;
    const int n = recvfrom(S(socket), static_cast<char*>(buffer), static_cast<int>(size), 0,
                           reinterpret_cast<sockaddr*>(&from), &fromSize);
    *sender = from.sin_addr.s_addr;
    // A longer datagram fills the buffer and its rest is dropped, as on Linux.
    if (n < 0 && WSAGetLastError() == WSAEMSGSIZE)
        return static_cast<long>(size);
    // Windows reports an earlier datagram's ICMP "port unreachable" on the
    // next receive; Linux does not on an unconnected socket, so neither do we.
    if (n < 0 && WSAGetLastError() == WSAECONNRESET)
        WSASetLastError(WSAEWOULDBLOCK);
    // After the reset is rewritten, n is still negative, so the caller sees a would-block error
    // and treats it as "nothing waiting". A truncated datagram instead returns the full buffer
    // size: a 600-byte datagram into 512 bytes gives 512.
    return n;
}

}  // namespace Sockets
