#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <wx/socket.h>
#include <wx/string.h>

// The system's socket calls as the transport and the discovery use them:
// POSIX sockets on Linux, Winsock on Windows. Addresses and ports are in
// network byte order. Every socket is non-blocking unless said otherwise
// and is not inherited by programs the process starts.
namespace Sockets {

using Handle = std::intptr_t;
constexpr Handle kNoSocket = -1;

enum class Ready { In, Out };

// The IPv4 address of a host name or dotted address; false when none.
bool Resolve(const wxString& host, uint32_t* address);
uint16_t NetworkPort(unsigned short port);
uint32_t BroadcastAddress();

Handle OpenTcp();
Handle OpenUdp();
void Close(Handle socket);

// The last socket error of this thread.
int LastError();
bool WouldBlock(int error);   // also "connection in progress"
bool Interrupted(int error);
wxSocketError ToSocketError(int error);

// 0 when connected, else the error (WouldBlock while it is under way).
int StartConnect(Handle socket, uint32_t address, uint16_t port);
// The outcome of a connection that was under way: 0 or its error.
int ConnectResult(Handle socket);
void SetNoDelay(Handle socket);
// Whether the socket became ready within timeoutMs (0: only checks).
bool WaitFor(Handle socket, Ready what, int timeoutMs);
// Bytes taken or given, 0 when the peer closed (Receive), -1 with LastError.
long Receive(Handle socket, void* buffer, size_t size);
long Send(Handle socket, const void* data, size_t size);

bool Bind(Handle socket, uint32_t address, uint16_t port);
// Binds a socket that is to hear only what arrives on the named interface
// (Linux's SO_BINDTODEVICE), for the broadcast listeners of the discovery.
bool BindOnInterface(Handle socket, uint32_t address, uint16_t port, const std::string& interfaceName);
// Whether a datagram socket bound to an adapter's own address also receives
// what is broadcast on the adapter's network. Windows delivers those to it;
// Linux does not, so the discovery listens on broadcast addresses as well.
bool BoundSocketHearsBroadcasts();
// Waits until any of the sockets has data (or timeoutMs passes) and lists
// those that have; false when the wait itself failed.
bool WaitForInput(const std::vector<Handle>& sockets, int timeoutMs, std::vector<Handle>* ready);
void AllowBroadcast(Handle socket);
long SendTo(Handle socket, const void* data, size_t size, uint32_t address, uint16_t port);
// One datagram, without waiting for one; a longer datagram's rest is dropped.
long ReceiveFrom(Handle socket, void* buffer, size_t size, uint32_t* sender);

}  // namespace Sockets
