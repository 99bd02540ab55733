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
// calling thread, about one second per address and never more than
// kDiscoveryPassLimit, however much else arrives on the port.

constexpr unsigned short kDiscoveryPort = 30303;

// A pass ends a second after the last new answer, and this long after its
// request at the latest: a device that answers again and again, or another
// program broadcasting on the port, cannot keep a search from ending.
constexpr int kDiscoveryPassLimitMs = 3000;

// Asked while a pass waits for answers (at least ten times a second);
// true ends the search with what has been found so far.
using DiscoveryStop = std::function<bool()>;

// Every IPv4 address of the interfaces that are up, loopback included, in
// the order the system lists them (network byte order). Empty when the
// system cannot tell.
std::vector<uint32_t> LocalIPv4Addresses();

// One bind-and-broadcast pass from localAddress (network byte order): the
// answers whose name starts with the device type name in capitals (all when
// it is empty) are appended to results in the order of arrival, each once
// however often it comes, until one second passes without a new one, the
// pass limit is reached or stop says so. Answers broadcast on the adapter's
// interface count as well. Throws wruntime_error when a socket cannot be
// made, bound or used to send; no socket outlives the call.
void DiscoverOnAdapter(uint32_t localAddress, std::vector<DiscoverResult>& results,
                       const std::string& deviceTypeName, const DiscoveryStop& stop = nullptr);

// An adapter whose pass failed.
struct DiscoveryFailure {
    uint32_t address = 0;  // the adapter's, network byte order
    wxString message;      // the pass's wruntime_error text
};

// DiscoverOnAdapter on every local address, adapter by adapter; the same
// device answering on two adapters is listed twice. An adapter whose pass
// fails (its port taken by another program, say) costs only its own
// answers: the failure is logged, added to `failures` when given, and the
// next adapter is tried. When no adapter found a device, the first failure
// is thrown, so that it is not taken for "no device answered".
std::vector<DiscoverResult> DiscoverDevices(const std::string& deviceTypeName, const DiscoveryStop& stop = nullptr,
                                            std::vector<DiscoveryFailure>* failures = nullptr);

// What to tell the user when no device answered on any address.
wxString NoDeviceFoundText();

// A name or MAC text of an answer as the program shows it: the device's
// bytes in the local multibyte encoding.
wxString DiscoveryText(const std::string& text);
