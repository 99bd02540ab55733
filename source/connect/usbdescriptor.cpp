/*
 * Builds and reads USB string descriptors. FromText and FromLanguages gather UTF-16 units and hand
 * them to WithHeader, which puts the length byte and type 3 in front. ToText and ToLanguages read
 * the units back after those two bytes through Units. CopyOut gives a built descriptor to a
 * caller's buffer, cut to its size.
 */
#include "connect/usbdescriptor.h"

#include <algorithm>
#include <cstring>

#include "connect/usberror.h"

namespace Connection {
namespace USBDescriptor {

namespace {
constexpr uint8_t kStringType = 3;
// 126 units plus the two header bytes give 254 bytes, which still fits the one length byte.
constexpr size_t kMaxUnits = 126;

std::vector<uint8_t> WithHeader(const std::vector<uint16_t>& units) {
    // The length byte counts the header too: three units give 2 + 6 = 8 bytes, each unit low byte
    // first.
    std::vector<uint8_t> d{static_cast<uint8_t>(2 + 2 * units.size()), kStringType};
    for (uint16_t u : units) {
        d.push_back(static_cast<uint8_t>(u & 0xFF));
        d.push_back(static_cast<uint8_t>(u >> 8));
    }
    return d;
}

void AppendUtf16(std::vector<uint16_t>& units, wxUint32 cp) {
    if (cp >= 0x10000) {
        // For U+1F600, cp becomes 0xF600, giving the pair 0xD83D (0xD800 + 0x3D) and 0xDE00
        // (0xDC00 + 0x200).
        cp -= 0x10000;
        units.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
        units.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        units.push_back(static_cast<uint16_t>(cp));
    }
}

std::vector<uint16_t> Units(const uint8_t* data, size_t length) {
    std::vector<uint16_t> units;
    // A trailing odd byte is dropped, and a length under 4 gives no units.
    for (size_t i = 2; i + 1 < length; i += 2)
        units.push_back(static_cast<uint16_t>(data[i] | (data[i + 1] << 8)));
    return units;
}
}  // namespace

std::vector<uint8_t> FromText(const wxString& text) {
    std::vector<uint16_t> units;
    for (wxUniChar c : text) {
        std::vector<uint16_t> one;
        AppendUtf16(one, c.GetValue());
        // A character goes in whole or not at all, so a surrogate pair is never split at the
        // limit.
        if (units.size() + one.size() > kMaxUnits)
            break;
        units.insert(units.end(), one.begin(), one.end());
    }
    return WithHeader(units);
}

std::vector<uint8_t> FromLanguages(const std::vector<uint16_t>& languages) {
    return WithHeader(languages);
}

int CopyOut(const std::vector<uint8_t>& descriptor, uint8_t* buffer, size_t size, size_t* transferred) {
    *transferred = std::min(size, descriptor.size());
    std::memcpy(buffer, descriptor.data(), *transferred);
    return kUSBSuccess;
}

wxString ToText(const uint8_t* data, size_t length, size_t maxUnits) {
    std::vector<uint16_t> units = Units(data, length);
    units.erase(std::find(units.begin(), units.end(), 0), units.end());
    if (units.size() > maxUnits)
        units.resize(maxUnits);
    wxString text;
    for (size_t i = 0; i < units.size(); ++i) {
        wxUint32 cp = units[i];
        const bool pair = cp >= 0xD800 && cp < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                          units[i + 1] < 0xE000;
        if (pair)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp < 0xE000)
            cp = 0xFFFD;  // a lone surrogate (or half a pair cut off by maxUnits)
        text += wxUniChar(cp);
    }
    return text;
}

std::vector<uint16_t> ToLanguages(const uint8_t* data, size_t length) {
    return Units(data, length);
}

}  // namespace USBDescriptor
}  // namespace Connection
