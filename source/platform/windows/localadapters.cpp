#include "discoverip/localadapters.h"

#include <winsock2.h>
#include <iphlpapi.h>

#include <vector>

namespace {

// The system's table of IPv4 addresses, loopback included, in its order.
// Asked first without a buffer to learn the size; the table may grow between
// the two calls, so a too-small answer asks again.
std::vector<unsigned char> AddressTable() {
    ULONG size = 0;
    std::vector<unsigned char> buffer;
    DWORD rc = GetIpAddrTable(nullptr, &size, FALSE);
    for (int attempt = 0; rc == ERROR_INSUFFICIENT_BUFFER && attempt < 3; ++attempt) {
        buffer.resize(size);
        rc = GetIpAddrTable(reinterpret_cast<MIB_IPADDRTABLE*>(buffer.data()), &size, FALSE);
    }
    if (rc != NO_ERROR)
        buffer.clear();
    return buffer;
}

// An adapter that is disconnected or whose address is still being checked
// for a conflict keeps the address but cannot send.
bool Usable(const MIB_IPADDRROW& row) {
    return (row.wType & (MIB_IPADDR_DISCONNECTED | MIB_IPADDR_DELETED | MIB_IPADDR_TRANSIENT)) == 0;
}

}  // namespace

// The table gives no flags as getifaddrs does: every network but loopback's
// carries broadcasts, and its broadcast address follows from the mask. The
// interface is named by its index (nothing binds to it by name here).
std::vector<LocalAdapter> LocalAdapters() {
    std::vector<LocalAdapter> adapters;
    const std::vector<unsigned char> buffer = AddressTable();
    if (buffer.empty())
        return adapters;
    const auto* table = reinterpret_cast<const MIB_IPADDRTABLE*>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_IPADDRROW& row = table->table[i];
        if (!Usable(row))
            continue;
        LocalAdapter adapter;
        adapter.address = row.dwAddr;
        const bool loopback = (ntohl(row.dwAddr) >> 24) == 127;
        adapter.broadcasts = !loopback;
        const uint32_t broadcast = (row.dwAddr & row.dwMask) | ~row.dwMask;
        adapter.broadcast = adapter.broadcasts && broadcast != row.dwAddr ? broadcast : 0;
        adapter.interfaceName = std::to_string(row.dwIndex);
        adapters.push_back(std::move(adapter));
    }
    return adapters;
}
