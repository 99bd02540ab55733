/*
 * The Linux side of the socket layer, for the shared calls in socketapi.cpp and for the waits and
 * error checks that socketapi.h declares. Sockets are created non-blocking and close-on-exec in a
 * single call, and errors are read from errno. Every send carries MSG_NOSIGNAL, so a peer that has
 * gone makes the send fail instead of raising SIGPIPE. Waits use poll.
 */
#include "platform/socketsystem.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace Sockets {

namespace System {

const int kSendFlags = MSG_NOSIGNAL | MSG_DONTWAIT;
const int kReceiveFlags = MSG_DONTWAIT;

// Linux needs no start-up; Resolve still calls this so that the shared code stays the same on both
// systems.
void Start() {}

Handle Open(int type, int protocol) {
    // Both flags are set as the socket is created, so no program started by another thread in
    // between can inherit it. A failure returns -1, which equals kNoSocket.
    return socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
}

void CloseNative(Handle socket) {
    close(Of(socket));
}

int LastError() {
    return errno;
}

bool TieToInterface(Handle socket, const std::string& interfaceName) {
    return setsockopt(Of(socket), SOL_SOCKET, SO_BINDTODEVICE, interfaceName.c_str(),
                      static_cast<socklen_t>(interfaceName.size())) == 0;
}

// The size goes unused here because Linux already fills the buffer with a longer datagram's head
// and drops the rest.
long DatagramResult(long received, size_t) {
    return received;
}

}  // namespace System

bool WouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINPROGRESS;
}

bool Interrupted(int error) {
    return error == EINTR;
}

wxSocketError ToSocketError(int error) {
    switch (error) {
        case 0: return wxSOCKET_NOERROR;
        // The #if keeps EWOULDBLOCK out where it has the same value as EAGAIN, since a second case
        // label of that value would not compile.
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

bool WaitFor(Handle socket, Ready what, int timeoutMs) {
    // Only one event is asked for, but poll always reports POLLERR and POLLHUP as well. So a
    // refused connect also ends the wait with true, and ConnectResult then tells success from
    // failure.
    pollfd p{System::Of(socket), static_cast<short>(what == Ready::In ? POLLIN : POLLOUT), 0};
    int rc;
    do {
        // A retry after a signal starts the whole timeout again.
        rc = poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    return rc > 0;
}

// A Linux socket bound to a unicast address does not receive broadcasts, so the discovery binds
// extra listeners on the broadcast addresses.
bool BoundSocketHearsBroadcasts() {
    return false;
}

bool WaitForInput(const std::vector<Handle>& sockets, int timeoutMs, std::vector<Handle>* ready) {
    std::vector<pollfd> polled;
    for (Handle socket : sockets)
        polled.push_back(pollfd{System::Of(socket), POLLIN, 0});
    ready->clear();
    const int rc = poll(polled.data(), polled.size(), timeoutMs);
    // An interrupted wait counts as a wait that ended with no ready sockets; any other failure
    // returns false.
    if (rc < 0)
        return errno == EINTR;
    // Any nonzero revents is listed, errors and hang-ups included, so the caller's receive on that
    // socket reports them. The fd is pushed back as the Handle it came from.
    for (const pollfd& p : polled)
        if (p.revents != 0)
            ready->push_back(p.fd);
    return true;
}

}  // namespace Sockets
