#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <wx/string.h>

// The discovery request: this one byte, sent to everyone.
constexpr char kDiscoveryRequest = 'D';

// One device that answered the discovery request.
struct DiscoverResult {
    uint32_t address = 0;  // the sender, in network byte order as received
    std::string name;
    std::string mac;

    bool operator==(const DiscoverResult& other) const {
        return address == other.address && name == other.name && mac == other.mac;
    }
};

// Name and MAC text read from one answer datagram; what the answer lacks
// stays empty.
struct DiscoveryAnswer {
    std::string name;
    std::string mac;
};

// Decodes an answer of either form: the field form when the first byte is
// 0x02, else the text form ("name[CR]LF mac[CR LF]"). Reads exactly the size
// bytes given, whatever they hold; a zero byte ends the text as it did in
// the device's C strings.
DiscoveryAnswer DecodeDiscoveryAnswer(const char* data, size_t size);

// True when the name starts with the device type name in upper case (the
// comparison itself is case-sensitive: "vemo-1234" is not a Vemo), or when
// no type name is given.
bool MatchesDeviceType(const std::string& name, const std::string& deviceTypeName);

// What one received datagram adds to the results: nothing for the
// program's own request or a device of another type.
std::optional<DiscoverResult> ReadDiscoveryDatagram(uint32_t sender, const char* data, size_t size,
                                                    const std::string& deviceTypeName);

// The address as dotted decimal, the byte first on the wire first.
wxString DiscoveryAddressText(uint32_t address);
