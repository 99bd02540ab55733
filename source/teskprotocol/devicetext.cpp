/*
 * Converts text between the device's 8-bit form and wxString, and parses leading decimal integers
 * from device answers. One shared reader classifies every parse, so the boolean and the throwing
 * variant fail on the same inputs.
 */
#include "teskprotocol/devicetext.h"

#include <cctype>
#include <limits>
#include <stdexcept>

namespace {

enum class ParseResult { Ok, NoNumber, OutOfRange };

ParseResult ReadInt32(const std::string& text, int32_t* value) {
    size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        negative = text[pos++] == '-';
    // A sign with no digit after it, as in "+" or "- 5", is NoNumber; *value is written only on
    // success.
    if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos])))
        return ParseResult::NoNumber;
    // Accumulate in 64 bits and stop early: a long digit run must not overflow.
    const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int32_t>::min())
                                   : std::numeric_limits<int32_t>::max();
    int64_t magnitude = 0;
    for (; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos) {
        magnitude = magnitude * 10 + (text[pos] - '0');
        // For a negative number the limit is 2147483648, so "-2147483648" fits while "2147483648"
        // is OutOfRange; checking after each digit keeps magnitude below about 2.2e10.
        if (magnitude > limit)
            return ParseResult::OutOfRange;
    }
    *value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return ParseResult::Ok;
}

}  // namespace

bool ParseLeadingInt(const std::string& text, int32_t* value) {
    return ReadInt32(text, value) == ParseResult::Ok;
}

int32_t StoiOrThrow(const std::string& text) {
    int32_t value = 0;
    switch (ReadInt32(text, &value)) {
    case ParseResult::Ok:
        return value;
    case ParseResult::NoNumber:
        throw std::invalid_argument("invalid stoi argument");
    case ParseResult::OutOfRange:
        break;
    }
    // The switch has no default: OutOfRange breaks out of it and ends here.
    throw std::out_of_range("stoi argument out of range");
}

wxString FromDeviceText(const std::string& text) {
    // Bytes are taken as 8-bit data, not decoded as UTF-8, so each byte gives one character and no
    // input fails.
    return wxString::From8BitData(text.data(), text.size());
}

wxString DeviceTextForLog(const std::string& text) {
    constexpr size_t kLogLimit = 1024;
    if (text.size() <= kLogLimit)
        return FromDeviceText(text);
    // A 5000-byte answer logs its first 1024 bytes and then "... (5000 bytes)".
    return FromDeviceText(text.substr(0, kLogLimit)) +
           wxString::Format("... (%lu bytes)", static_cast<unsigned long>(text.size()));
}

std::string ToDeviceText(const wxString& text) {
    std::string result;
    result.reserve(text.length());
    // Code points 0..255 pass through as one byte; U+00E9 becomes byte 0xE9, U+20AC becomes '?'.
    for (const wxUniChar c : text)
        result += c.GetValue() < 256 ? static_cast<char>(c.GetValue()) : '?';
    return result;
}
