#pragma once

// The few socket calls the scripted peer makes, spelled the same on both
// systems. The peer keeps its own calls rather than the program's socket
// layer, so that a fault in that layer cannot hide on both sides of a test.
#include <cstdint>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace PeerSockets {

using Handle = std::intptr_t;
constexpr Handle kNone = -1;

#ifdef _WIN32
using Length = int;
constexpr int kNoSignal = 0;  // Winsock raises no signal for a gone peer
constexpr int kShutBoth = SD_BOTH;

inline Handle OpenTcp() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started ? static_cast<Handle>(socket(AF_INET, SOCK_STREAM, 0)) : kNone;
}
inline SOCKET Native(Handle socket) {
    return static_cast<SOCKET>(socket);
}
inline void Close(Handle socket) {
    closesocket(Native(socket));
}
inline int Poll(pollfd* fds, unsigned long count, int timeoutMs) {
    return WSAPoll(fds, count, timeoutMs);
}
#else
using Length = socklen_t;
constexpr int kNoSignal = MSG_NOSIGNAL;
constexpr int kShutBoth = SHUT_RDWR;

inline Handle OpenTcp() {
    return socket(AF_INET, SOCK_STREAM, 0);
}
inline int Native(Handle socket) {
    return static_cast<int>(socket);
}
inline void Close(Handle socket) {
    close(Native(socket));
}
inline int Poll(pollfd* fds, nfds_t count, int timeoutMs) {
    return poll(fds, count, timeoutMs);
}
#endif

// A listening socket's poll entry, or a connection's.
inline pollfd PollIn(Handle socket) {
    pollfd p{};
    p.fd = Native(socket);
    p.events = POLLIN;
    return p;
}

}  // namespace PeerSockets
