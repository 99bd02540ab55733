/*
 * Decodes a device's answer to the discovery broadcast into a name and MAC text, and decides
 * whether it comes from the device type sought. The field form is a run of fields, each opened by
 * a type byte. DecodeFields looks that byte up in a small table, and each reader fills the answer
 * and returns where the next field starts. The text form is read as two LF-ended lines.
 * ReadDiscoveryDatagram joins decoding and type matching for one received datagram.
 */
#include "discoverip/discoveranswer.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

constexpr unsigned char kFieldForm = 0x02;

// The bytes as the text they were meant to be: a zero byte ends it.
std::string Text(const char* begin, const char* end) {
    return std::string(begin, std::find(begin, end, '\0'));
}

const char* FindCrLf(const char* begin, const char* end) {
    static const char kCrLf[] = "\r\n";
    return std::search(begin, end, kCrLf, kCrLf + 2);
}

// A field reader takes the field starting at its type byte and returns where
// the next field starts (at most end).
using FieldReader = const char* (*)(const char* field, const char* end, DiscoveryAnswer& answer);

// When no more than length bytes remain, returns end, so a cut-off field ends decoding: with 5
// bytes left and a length of 7, the result is end.
const char* Skip(const char* field, const char* end, size_t length) {
    return static_cast<size_t>(end - field) <= length ? end : field + length;
}

// Reads six address bytes after the type byte only when at least seven bytes remain, formats them
// as upper-case hex pairs joined by colons, and moves nine bytes on from the type byte whether or
// not it read them.
const char* ReadMac(const char* field, const char* end, DiscoveryAnswer& answer) {
    if (end - field >= 7) {
        const auto* b = reinterpret_cast<const unsigned char*>(field + 1);
        char text[18];
        std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
        answer.mac = text;
    }
    return Skip(field, end, 9);
}

const char* ReadName(const char* field, const char* end, DiscoveryAnswer& answer) {
    const char* cr = std::find(field + 1, end, '\r');
    std::string name = Text(field + 1, cr);
    // Devices pad their name with blanks; its first character always stays.
    const size_t last = name.find_last_not_of(' ');
    // "VEMO-12  " becomes "VEMO-12"; a name of only blanks keeps its first blank, and an empty
    // name stays empty.
    name.resize(last == std::string::npos ? std::min<size_t>(name.size(), 1) : last + 1);
    answer.name = name;
    // A name with no CR takes the rest of the data; otherwise the CR and the byte after it are
    // skipped.
    return cr == end ? end : Skip(cr, end, 2);
}

const char* SkipAddress(const char* field, const char* end, DiscoveryAnswer&) {
    return Skip(field, end, 7);
}

// A field of an unknown type runs to the next CR LF after its type byte, which is skipped too;
// with no CR LF, it ends decoding.
const char* SkipUnknown(const char* field, const char* end, DiscoveryAnswer&) {
    const char* crlf = FindCrLf(field + 1, end);
    return crlf == end ? end : crlf + 2;
}

struct FieldType {
    unsigned char type;
    FieldReader read;
};

const FieldType kFieldTypes[] = {
    {0x02, ReadMac},
    {0x04, ReadName},
    {0x05, SkipAddress},
};

FieldReader ReaderFor(unsigned char type) {
    for (const FieldType& field : kFieldTypes)
        if (field.type == type)
            return field.read;
    return SkipUnknown;
}

DiscoveryAnswer DecodeFields(const char* data, const char* end) {
    DiscoveryAnswer answer;
    // Every reader returns either end or a point past the field's type byte, so this loop always
    // advances and stops at end.
    for (const char* field = data; field < end;)
        field = ReaderFor(static_cast<unsigned char>(*field))(field, end, answer);
    return answer;
}

// One line of the text form: its end is the LF, and a CR right before the
// LF does not belong to it.
std::string Line(const char* begin, const char* lf, const char* end) {
    // "VEMO\r\n" gives "VEMO"; a CR at the very end of the data, with no LF after it, stays in the
    // line.
    if (lf != end && lf > begin && lf[-1] == '\r')
        --lf;
    return std::string(begin, lf);
}

DiscoveryAnswer DecodeText(const char* data, const char* end) {
    // A zero byte cuts the data first, so nothing after it is read as name or MAC.
    end = std::find(data, end, '\0');
    DiscoveryAnswer answer;
    const char* lf = std::find(data, end, '\n');
    answer.name = Line(data, lf, end);
    if (lf == end)
        return answer;
    const char* mac = lf + 1;
    answer.mac = Line(mac, std::find(mac, end, '\n'), end);
    return answer;
}

}  // namespace

DiscoveryAnswer DecodeDiscoveryAnswer(const char* data, size_t size) {
    const char* end = data + size;
    // An empty datagram goes to the text form and yields an empty name and MAC.
    if (size > 0 && static_cast<unsigned char>(data[0]) == kFieldForm)
        return DecodeFields(data, end);
    return DecodeText(data, end);
}

bool MatchesDeviceType(const std::string& name, const std::string& deviceTypeName) {
    std::string upper = deviceTypeName;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The prefix is compared as it stands, so a name shorter than the type name never matches.
    return name.compare(0, upper.size(), upper) == 0;
}

std::optional<DiscoverResult> ReadDiscoveryDatagram(uint32_t sender, const char* data, size_t size,
                                                    const std::string& deviceTypeName) {
    // A lone request byte is the program's own broadcast heard back, not an answer.
    if (size == 1 && data[0] == kDiscoveryRequest)
        return std::nullopt;
    DiscoveryAnswer answer = DecodeDiscoveryAnswer(data, size);
    if (!MatchesDeviceType(answer.name, deviceTypeName))
        return std::nullopt;
    return DiscoverResult{sender, std::move(answer.name), std::move(answer.mac)};
}

wxString DiscoveryAddressText(uint32_t address) {
    unsigned char b[4];
    // Copies the bytes in memory order; because the address is kept in network order, the first
    // byte is the first octet shown.
    std::memcpy(b, &address, sizeof b);
    return wxString::Format("%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}
