#include "platform/socketsystem.h"

#include <mutex>

namespace Sockets {

namespace System {

// Every socket is non-blocking, so Winsock's calls need no flags to not
// wait, and Windows raises no signal for a peer that has gone.
const int kSendFlags = 0;
const int kReceiveFlags = 0;

// Winsock works only once started in the process; whoever opens the first
// socket starts it, and it stays up until the process ends.
void Start() {
    static std::once_flag started;
    std::call_once(started, [] {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    });
}

Handle Open(int type, int protocol) {
    Start();
    const SOCKET s = ::socket(AF_INET, type, protocol);
    if (s == INVALID_SOCKET)
        return kNoSocket;
    SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    return static_cast<Handle>(s);
}

void CloseNative(Handle socket) {
    closesocket(Of(socket));
}

int LastError() {
    return WSAGetLastError();
}

// Windows has no SO_BINDTODEVICE; a socket bound to an address hears only
// that adapter already.
bool TieToInterface(Handle, const std::string&) {
    return true;
}

long DatagramResult(long received, size_t size) {
    if (received >= 0)
        return received;
    if (WSAGetLastError() == WSAEMSGSIZE)
        return static_cast<long>(size);
    if (WSAGetLastError() == WSAECONNRESET)
        WSASetLastError(WSAEWOULDBLOCK);
    return received;
}

}  // namespace System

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

// select rather than WSAPoll: WSAPoll does not report a refused
// connection, which a connect wait must see.
bool WaitFor(Handle socket, Ready what, int timeoutMs) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(System::Of(socket), &set);
    fd_set failed;
    FD_ZERO(&failed);
    FD_SET(System::Of(socket), &failed);
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    const int rc = what == Ready::In ? select(0, &set, nullptr, nullptr, &timeout)
                                     : select(0, nullptr, &set, &failed, &timeout);
    return rc > 0;
}

bool BoundSocketHearsBroadcasts() {
    return true;
}

bool WaitForInput(const std::vector<Handle>& sockets, int timeoutMs, std::vector<Handle>* ready) {
    fd_set set;
    FD_ZERO(&set);
    for (Handle socket : sockets)
        FD_SET(System::Of(socket), &set);
    timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ready->clear();
    const int rc = select(0, &set, nullptr, nullptr, &timeout);
    if (rc < 0)
        return WSAGetLastError() == WSAEINTR;
    for (Handle socket : sockets)
        if (FD_ISSET(System::Of(socket), &set))
            ready->push_back(socket);
    return true;
}

}  // namespace Sockets
