#pragma once

// The system's own socket headers and the few calls that differ between
// POSIX sockets and Winsock, for the one socket layer in socketapi.cpp
// above them. platform/linux/socketsystem.cpp and
// platform/windows/socketsystem.cpp hold the calls.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

#include <cstddef>
#include <string>
#include <vector>

#include "platform/socketapi.h"

namespace Sockets {
namespace System {

#ifdef _WIN32
using Native = SOCKET;
using AddressLength = int;
#else
using Native = int;
using AddressLength = socklen_t;
#endif

// Flags of every send and receive: a peer that has gone must fail a send,
// not end the process, and no call may wait.
extern const int kSendFlags;
extern const int kReceiveFlags;

inline Native Of(Handle socket) {
    return static_cast<Native>(socket);
}

// Starts the socket library once per process where it needs starting.
void Start();
// A new socket of the type that does not block and is not inherited by
// programs the process starts; kNoSocket when none could be had.
Handle Open(int type, int protocol);
void CloseNative(Handle socket);
int LastError();
// Ties the socket to the named interface before it is bound, where the
// system can (Linux's SO_BINDTODEVICE); true where it need not.
bool TieToInterface(Handle socket, const std::string& interfaceName);
// The result of a receive of a datagram as Linux reports it: a datagram
// longer than the buffer fills it, and an earlier datagram's ICMP "port
// unreachable" is no error on an unconnected socket.
long DatagramResult(long received, size_t size);

}  // namespace System
}  // namespace Sockets
