#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>
#include <wx/string.h>

namespace Connection {

// USB string descriptors: a length byte, the type 3, then UTF-16LE content
// (descriptor 0 holds the language IDs instead).
namespace USBDescriptor {

constexpr uint16_t kLangEnglishUS = 0x0409;
// Where the device keeps its product name and its serial number.
constexpr uint8_t kProductIndex = 2;
constexpr uint8_t kSerialIndex = 3;

// Descriptor for text (at most 126 UTF-16 units, what one descriptor holds).
std::vector<uint8_t> FromText(const wxString& text);
// Descriptor 0 offering the given languages.
std::vector<uint8_t> FromLanguages(const std::vector<uint16_t>& languages);
// Copies a descriptor into a caller's buffer, cut to its size, as a control
// transfer would; returns kUSBSuccess.
int CopyOut(const std::vector<uint8_t>& descriptor, uint8_t* buffer, size_t size, size_t* transferred);

// The UTF-16 content after the two header bytes, up to length, ending at the
// first zero unit and cut to maxUnits units.
wxString ToText(const uint8_t* data, size_t length, size_t maxUnits = SIZE_MAX);
// The language IDs of descriptor 0.
std::vector<uint16_t> ToLanguages(const uint8_t* data, size_t length);

}  // namespace USBDescriptor
}  // namespace Connection
