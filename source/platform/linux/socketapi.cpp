/*
 * Linux forms of the Sockets calls over BSD sockets, where a Handle is the file descriptor itself.
 * Addresses and ports stay in network byte order throughout: Resolve and BroadcastAddress produce
 * them that way, NetworkPort converts a host port, and Endpoint stores both unchanged. Sockets
 * open non-blocking and close-on-exec, so connecting takes StartConnect, then WaitFor with Out,
 * then ConnectResult. Sends and receives return at once and leave errno for LastError, which
 * WouldBlock, Interrupted and ToSocketError then classify.
 */
#include "platform/socketapi.h"

#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace Sockets {

namespace {
sockaddr_in Endpoint(uint32_t address, uint16_t port) {
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    // The port is already in network order from NetworkPort, so it is stored without htons.
    endpoint.sin_port = port;
    endpoint.sin_addr.s_addr = address;
    return endpoint;
}

int Fd(Handle socket) {
    return static_cast<int>(socket);
}
}  // namespace

bool Resolve(const wxString& host, uint32_t* address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Only IPv4 stream results are asked for, and when a name has several addresses the first one
    // is taken.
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
    return socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

Handle OpenUdp() {
    return socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

void Close(Handle socket) {
    if (socket != kNoSocket)
        close(Fd(socket));
}

int LastError() {
    return errno;
}

bool WouldBlock(int error) {
    // EINPROGRESS counts as well, because a non-blocking connect reports it while the connection
    // is still being made.
    return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS;
}

bool Interrupted(int error) {
    return error == EINTR;
}

wxSocketError ToSocketError(int error) {
    switch (error) {
        case 0: return wxSOCKET_NOERROR;
        // The EWOULDBLOCK label is used only where it differs from EAGAIN, because two case labels
        // with the same value would not compile.
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
        case EINPROGRESS: return wxSOCKET_WOULDBLOCK;
        case ETIMEDOUT: return wxSOCKET_TIMEDOUT;
        case ENOMEM:
        case ENOBUFS: return wxSOCKET_MEMERR;
        case EBADF:
        case ENOTSOCK: return wxSOCKET_INVSOCK;
        default: return wxSOCKET_IOERR;
    }
}

int StartConnect(Handle socket, uint32_t address, uint16_t port) {
    const sockaddr_in endpoint = Endpoint(address, port);
    // Returns 0 when the connection is made at once; a non-blocking socket usually gives
    // EINPROGRESS, and the outcome is read later with ConnectResult.
    return connect(Fd(socket), reinterpret_cast<const sockaddr*>(&endpoint), sizeof endpoint) == 0 ? 0 : errno;
}

int ConnectResult(Handle socket) {
    int error = 0;
    socklen_t len = sizeof error;
    // SO_ERROR holds the connect's outcome, 0 on success; errno is returned only when the query
    // itself fails.
    if (getsockopt(Fd(socket), SOL_SOCKET, SO_ERROR, &error, &len) != 0)
        return errno;
    return error;
}

void SetNoDelay(Handle socket) {
    int one = 1;
    // Turns off Nagle's algorithm, so small writes go out at once instead of waiting to be
    // combined.
    setsockopt(Fd(socket), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

bool WaitFor(Handle socket, Ready what, int timeoutMs) {
    pollfd p{Fd(socket), static_cast<short>(what == Ready::In ? POLLIN : POLLOUT), 0};
    int rc;
    do {
        // An interrupted poll starts again with the full timeout, so signals can make the wait
        // longer; false means a timeout or an error.
        rc = poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    return rc > 0;
}

long Receive(Handle socket, void* buffer, size_t size) {
    // MSG_DONTWAIT keeps the call from blocking; the result is recv's own: a byte count, 0 when
    // the peer has closed, or -1 with errno set.
    return recv(Fd(socket), buffer, size, MSG_DONTWAIT);
}

long Send(Handle socket, const void* data, size_t size) {
    // A peer that has gone must fail the write, not end the process.
    return send(Fd(socket), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
}

bool Bind(Handle socket, uint32_t address, uint16_t port) {
    const sockaddr_in local = Endpoint(address, port);
    return bind(Fd(socket), reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
}

bool BindOnInterface(Handle socket, uint32_t address, uint16_t port, const std::string& interfaceName) {
    return setsockopt(Fd(socket), SOL_SOCKET, SO_BINDTODEVICE, interfaceName.c_str(),
                      static_cast<socklen_t>(interfaceName.size())) == 0 &&
           Bind(socket, address, port);
}

bool BoundSocketHearsBroadcasts() {
    return false;
}

bool WaitForInput(const std::vector<Handle>& sockets, int timeoutMs, std::vector<Handle>* ready) {
    std::vector<pollfd> polled;
    for (Handle socket : sockets)
        polled.push_back(pollfd{Fd(socket), POLLIN, 0});
    ready->clear();
    const int rc = poll(polled.data(), polled.size(), timeoutMs);
    // An interrupted poll returns true with ready left empty, the same as a timeout; any other
    // failure returns false.
    if (rc < 0)
        return errno == EINTR;
    for (const pollfd& p : polled)
        if (p.revents != 0)
            ready->push_back(p.fd);
    return true;
}

void AllowBroadcast(Handle socket) {
    const int on = 1;
    setsockopt(Fd(socket), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
}

long SendTo(Handle socket, const void* data, size_t size, uint32_t address, uint16_t port) {
    const sockaddr_in to = Endpoint(address, port);
    return sendto(Fd(socket), data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

long ReceiveFrom(Handle socket, void* buffer, size_t size, uint32_t* sender) {
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    const ssize_t n = recvfrom(Fd(socket), buffer, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromSize);
    *sender = from.sin_addr.s_addr;
    return n;
}

}  // namespace Sockets
