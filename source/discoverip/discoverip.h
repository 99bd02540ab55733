#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <wx/string.h>

#include "discoverip/discoveranswer.h"

// Network discovery: the one-byte request "D" broadcast to UDP port 30303
// from each local IPv4 address, and the answers of the devices, whether
// they come to that address or, from a device whose own address lies
// outside the adapter's network, by broadcast. Everything here blocks the
// calling thread, about one second per address.

constexpr unsigned short kDiscoveryPort = 30303;

// Asked while a pass waits for answers (at least ten times a second);
// true ends the search with what has been found so far.
using DiscoveryStop = std::function<bool()>;

// Every IPv4 address of the interfaces that are up, loopback included, in
// the order the system lists them (network byte order). Empty when the
// system cannot tell.
std::vector<uint32_t> LocalIPv4Addresses();

// One bind-and-broadcast pass from localAddress (network byte order): the
// answers whose name starts with the device type name in capitals (all when
// it is empty) are appended to results in the order of arrival, until one
// second passes without a datagram or stop says so. Answers broadcast on the
// adapter's interface count as well. Throws wruntime_error when a socket
// cannot be made, bound or used to send; no socket outlives the call.
void DiscoverOnAdapter(uint32_t localAddress, std::vector<DiscoverResult>& results,
                       const std::string& deviceTypeName, const DiscoveryStop& stop = nullptr);

// DiscoverOnAdapter on every local address, adapter by adapter; the same
// device answering on two adapters is listed twice. The first failure ends
// the run.
std::vector<DiscoverResult> DiscoverDevices(const std::string& deviceTypeName, const DiscoveryStop& stop = nullptr);

// What to tell the user when no device answered on any address.
wxString NoDeviceFoundText();

// A name or MAC text of an answer as the program shows it: the device's
// bytes in the local multibyte encoding.
wxString DiscoveryText(const std::string& text);
