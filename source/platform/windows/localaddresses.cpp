#include <winsock2.h>
#include <iphlpapi.h>

#include "discoverip/discoverip.h"

// The system's table of IPv4 addresses, loopback included, in its order.
// Asked first without a buffer to learn the size; the table may grow between
// the two calls, so a too-small answer asks again.
std::vector<uint32_t> LocalIPv4Addresses() {
    std::vector<uint32_t> addresses;
    ULONG size = 0;
    std::vector<unsigned char> buffer;
    DWORD rc = GetIpAddrTable(nullptr, &size, FALSE);
    for (int attempt = 0; rc == ERROR_INSUFFICIENT_BUFFER && attempt < 3; ++attempt) {
        buffer.resize(size);
        rc = GetIpAddrTable(reinterpret_cast<MIB_IPADDRTABLE*>(buffer.data()), &size, FALSE);
    }
    if (rc != NO_ERROR || buffer.empty())
        return addresses;
    const auto* table = reinterpret_cast<const MIB_IPADDRTABLE*>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i)
        addresses.push_back(table->table[i].dwAddr);
    return addresses;
}
