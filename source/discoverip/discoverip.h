#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include <wx/string.h>

#include "discoverip/discoveranswer.h"

// Network discovery: the one-byte request "D" broadcast to UDP port 30303
// from each local IPv4 address, and the answers of the devices.
// Everything here blocks the calling thread, about one second per address.

constexpr unsigned short kDiscoveryPort = 30303;

// Every IPv4 address of the interfaces that are up, loopback included, in
// the order the system lists them (network byte order). Empty when the
// system cannot tell.
std::vector<uint32_t> LocalIPv4Addresses();

// One bind-and-broadcast pass from localAddress (network byte order): the
// answers whose name starts with the device type name in capitals (all when
// it is empty) are appended to results in the order of arrival, until one
// second passes without a datagram. Throws wruntime_error when the socket
// cannot be made, bound or used to send.
void DiscoverOnAdapter(uint32_t localAddress, std::vector<DiscoverResult>& results,
                       const std::string& deviceTypeName);

// DiscoverOnAdapter on every local address, adapter by adapter; the same
// device answering on two adapters is listed twice. The first failure ends
// the run.
std::vector<DiscoverResult> DiscoverDevices(const std::string& deviceTypeName);

// What to tell the user when no device answered on any address.
wxString NoDeviceFoundText();

// A name or MAC text of an answer as the program shows it: the device's
// bytes in the local multibyte encoding.
wxString DiscoveryText(const std::string& text);
