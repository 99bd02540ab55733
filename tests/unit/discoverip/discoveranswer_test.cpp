// Decoding of the devices' discovery answers, without sockets: each case is
// a datagram as it arrives and what the program must read from it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "discoverip/discoveranswer.h"

namespace {

// The bytes in a buffer of exactly their size, so that a sanitizer build
// reports any read past the datagram.
DiscoveryAnswer Decode(const std::string& datagram) {
    const std::vector<char> bytes(datagram.begin(), datagram.end());
    return DecodeDiscoveryAnswer(bytes.data(), bytes.size());
}

// An explicit length keeps zero bytes and whatever follows them, which building from a plain
// literal would cut at the first zero.
std::string Bytes(const char* data, size_t size) {
    return std::string(data, size);
}

// A field-form MAC field of 9 bytes: type byte 0x02, the six MAC bytes, then CR LF; the cases
// expect these six bytes as "3E:91:5B:00:01:02".
const std::string kMacField = Bytes("\x02\x3E\x91\x5B\x00\x01\x02\r\n", 9);

// what labels a failure; name and mac are the texts expected from the decoder, empty where nothing
// may be read.
struct DecodeCase {
    const char* what;
    std::string datagram;
    const char* name;
    const char* mac;
};

// Text form: the name runs to the first LF and the MAC to the next, a CR is dropped only directly
// before a LF, and a zero byte ends the text. Field form: type 0x02 carries six MAC bytes and type
// 0x05 four address bytes, both skipped by length even when they look like CR LF; type 0x04 is a
// name up to its CR with trailing blanks cut but never its first character; any other type is
// skipped to its CR LF, and without one the walk stops.
const DecodeCase kDecodeCases[] = {
    // Text form.
    {"text form with CR LF", "VEMO-1234\r\n3E:91:5B:00:01:02\r\n", "VEMO-1234", "3E:91:5B:00:01:02"},
    {"text form with bare LF, no end", "VEMO-1234\n3E:91:5B:00:01:02", "VEMO-1234", "3E:91:5B:00:01:02"},
    {"no LF: all of it is the name", "VEMO", "VEMO", ""},
    {"no LF: a CR stays in the name", "VEMO\r", "VEMO\r", ""},
    {"MAC ends at the next LF", "VEMO\nAA:BB\nrest\n", "VEMO", "AA:BB"},
    {"CR kept where no LF follows", "VEMO\nAA:BB\r", "VEMO", "AA:BB\r"},
    {"nothing after the LF", "VEMO-1\r\n", "VEMO-1", ""},
    {"only a LF", "\n", "", ""},
    {"empty datagram", "", "", ""},
    {"a zero byte ends the text", Bytes("VE\0MO\nAA", 8), "VE", ""},
    // Field form.
    {"field form with padded name", kMacField + "\x04VEMO  \r\n", "VEMO", "3E:91:5B:00:01:02"},
    {"field form as the device sends it", kMacField + "\x04VEMO-12345\r\n" + Bytes("\x05\xC0\xA8\x01\x14\r\n", 7),
     "VEMO-12345", "3E:91:5B:00:01:02"},
    {"name field without CR at the end", kMacField + "\x04VEMO-7", "VEMO-7", "3E:91:5B:00:01:02"},
    {"a blank name keeps its first character", kMacField + "\x04   \r\n", " ", "3E:91:5B:00:01:02"},
    {"empty name field", kMacField + "\x04\r\n", "", "3E:91:5B:00:01:02"},
    {"MAC bytes that look like CR LF and a name type", Bytes("\x02\x0D\x0A\x04\x41\x42\x43\r\n", 9) + "\x04VEMO\r\n",
     "VEMO", "0D:0A:04:41:42:43"},
    {"address field skipped by its length", kMacField + Bytes("\x05\x0D\x0A\x04\x41\r\n", 7) + "\x04VEMO\r\n",
     "VEMO", "3E:91:5B:00:01:02"},
    {"unknown field skipped to its CR LF", kMacField + "\x07" "a\rb\x04X\r\n" + "\x04VEMO\r\n", "VEMO",
     "3E:91:5B:00:01:02"},
    {"after a name the walk goes on two bytes past its CR", kMacField + "\x04" "AB\r\x04" "CD\r\n", "AB",
     "3E:91:5B:00:01:02"},
    {"unknown field without CR LF ends the walk", kMacField + "\x09junk\x04VEMO", "", "3E:91:5B:00:01:02"},
    {"MAC field cut after the MAC", Bytes("\x02\x3E\x91\x5B\x00\x01\x02", 7), "", "3E:91:5B:00:01:02"},
    {"MAC field cut inside the MAC", Bytes("\x02\x3E\x91\x5B", 4), "", ""},
    {"only the type byte", "\x02", "", ""},
    {"address field cut short", kMacField + "\x05\xC0\xA8", "", "3E:91:5B:00:01:02"},
    {"a later name replaces an earlier one", kMacField + "\x04OLD\r\n\x04VEMO-2\r\n", "VEMO-2",
     "3E:91:5B:00:01:02"},
};

// Each datagram decodes on its own; the streamed label names the case that failed.
TEST(DiscoveryAnswer, DecodesBothForms) {
    for (const DecodeCase& c : kDecodeCases) {
        const DiscoveryAnswer answer = Decode(c.datagram);
        EXPECT_EQ(answer.name, c.name) << c.what;
        EXPECT_EQ(answer.mac, c.mac) << c.what;
    }
}

// From the cases: a name is kept when it starts with typeName in capitals, so "VEMOX" passes for
// "vemo" and "Vemo-1234" fails for "Vemo"; an empty typeName keeps every name, the empty one too.
TEST(DiscoveryAnswer, NameMustStartWithTheTypeNameInCapitals) {
    struct Case {
        const char* name;
        const char* typeName;
        bool kept;
    };
    const Case cases[] = {
        {"VEMO-1234", "Vemo", true},  {"vemo-1234", "Vemo", false}, {"Vemo-1234", "Vemo", false},
        {"VEMO", "Vemo", true},       {"VEM", "Vemo", false},       {"", "Vemo", false},
        {"XVEMO", "Vemo", false},     {"VEMOX", "vemo", true},      {"anything", "", true},
        {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesDeviceType(c.name, c.typeName), c.kept) << c.name << " / " << c.typeName;
}

TEST(DiscoveryAnswer, DatagramsKeptOrDropped) {
    const uint32_t sender = 0x1401A8C0;  // 192.168.1.20 as it lies in memory on a little-endian host
    struct Case {
        const char* what;
        std::string datagram;
        const char* typeName;
        bool kept;
        const char* name;
    };
    // The one-byte "D" is the program's own request heard back and is dropped even without a type
    // name, while "DD" decodes as a text-form name; a field-form name is checked after its blanks
    // are cut.
    const Case cases[] = {
        {"the program's own request", "D", "Vemo", false, ""},
        {"the own request also without a type name", "D", "", false, ""},
        {"two bytes are no request", "DD", "", true, "DD"},
        {"a Vemo", "VEMO-1234\r\n3E:91:5B:00:01:02\r\n", "Vemo", true, "VEMO-1234"},
        {"a lower-case name", "vemo-1234\r\n3E:91:5B:00:01:02\r\n", "Vemo", false, ""},
        {"a lower-case name without type name", "vemo-1234\r\n", "", true, "vemo-1234"},
        {"a padded field-form name", kMacField + "\x04VEMO  \r\n", "Vemo", true, "VEMO"},
    };
    for (const Case& c : cases) {
        const std::vector<char> bytes(c.datagram.begin(), c.datagram.end());
        const auto result = ReadDiscoveryDatagram(sender, bytes.data(), bytes.size(), c.typeName);
        ASSERT_EQ(result.has_value(), c.kept) << c.what;
        if (!result)
            continue;
        EXPECT_EQ(result->name, c.name) << c.what;
        // A kept answer carries the sender's address exactly as it was passed in.
        EXPECT_EQ(result->address, sender) << c.what;
    }
}

TEST(DiscoveryAnswer, AddressTextHasTheFirstByteOnTheWireFirst) {
    struct Case {
        unsigned char wire[4];
        const char* text;
    };
    const Case cases[] = {
        {{192, 168, 1, 20}, "192.168.1.20"},
        {{10, 0, 0, 255}, "10.0.0.255"},
        {{0, 0, 0, 0}, "0.0.0.0"},
        {{255, 255, 255, 255}, "255.255.255.255"},
    };
    // memcpy lays the four wire bytes into memory in their order, so the text must list them first
    // to last on any host.
    for (const Case& c : cases) {
        uint32_t address = 0;
        std::memcpy(&address, c.wire, sizeof address);
        EXPECT_EQ(DiscoveryAddressText(address), c.text);
    }
}

}  // namespace
