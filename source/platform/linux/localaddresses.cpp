/*
 * Lists this machine's IPv4 addresses on interfaces that are up, using getifaddrs, each in network
 * byte order as stored; if the listing itself fails, the result is an empty vector.
 */
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include "discoverip/discoverip.h"

std::vector<uint32_t> LocalIPv4Addresses() {
    std::vector<uint32_t> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return addresses;
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        // An interface that is down keeps its address but cannot send.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP))
            continue;
        addresses.push_back(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
    }
    freeifaddrs(list);
    return addresses;
}
