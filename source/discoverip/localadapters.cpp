/*
 * Walks the system's list of interface addresses and turns each IPv4 entry of an interface that is
 * up into a LocalAdapter, in list order. When the list cannot be obtained, the result is empty.
 */
#include "discoverip/localadapters.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace {

// Takes the IPv4 address in network byte order; a null or non-IPv4 sockaddr gives 0.
uint32_t IPv4(const sockaddr* address) {
    return address && address->sa_family == AF_INET ? reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr
                                                    : 0;
}

}  // namespace

std::vector<LocalAdapter> LocalAdapters() {
    std::vector<LocalAdapter> adapters;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return adapters;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface that is down keeps its address but cannot send.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP))
            continue;
        LocalAdapter adapter;
        adapter.address = IPv4(entry->ifa_addr);
        adapter.broadcasts = (entry->ifa_flags & IFF_BROADCAST) != 0;
        // Without a broadcast address set, the system gives the address itself.
        const uint32_t broadcast = adapter.broadcasts ? IPv4(entry->ifa_broadaddr) : 0;
        adapter.broadcast = broadcast != adapter.address ? broadcast : 0;
        const std::string label = entry->ifa_name ? entry->ifa_name : "";
        // Cuts an address label at its colon, so "eth0:1" becomes "eth0"; a name without a colon
        // stays whole, because find gives npos.
        adapter.interfaceName = label.substr(0, label.find(':'));
        adapters.push_back(std::move(adapter));
    }
    // Freed only after the loop, since every entry and its addresses live in this list.
    freeifaddrs(list);
    return adapters;
}
