/*
 * Tests QueryBootloader, which writes a command and its line feed to the connection and returns
 * the value from an answer of the form "=NAME=value", where NAME is the command without its first
 * character, up to the first blank. An answer naming another command, lacking the leading "=", the
 * name's own "=" or a value, throws runtime_error quoting the command name and the answer without
 * its line feed. ParseDecimalU16 accepts only plain decimal digits up to 65535.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "fakeconn.h"
#include "firmwareupdate/bootloaderquery.h"

namespace {

TEST(QueryBootloader, SendsTheLineAndChecksTheAnswersName) {
    struct Case {
        std::string command;
        std::string answer;  // what the device sends, line feed included
        std::string value;   // empty: an invalid response
    };
    const Case cases[] = {
        {"?DEV", "=DEV=BOOTLOADER\n", "BOOTLOADER"},
        {"!ERS", "=ERS=OK\r\n", "OK\r"},  // a carriage return stays in the value
        {"!ERS", "=ERS=\n", ""},          // no value
        {"!ERS", "=PRG=OK\n", ""},        // another command's name
        {"!ERS", "ERS=OK\n", ""},
        {"!PRG 00000001FF", "=PRG=OK\n", "OK"},  // the name ends at the blank
        {"?CRC 9d006000,39a00", "=CRC=4660\n", "4660"},
        {"?VER", "=VERSION=1\n", ""},
        {"?VER", "=VE\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " / " + c.answer);
        FakeConn connection;
        connection.Feed(c.answer);
        // An empty expected value marks an answer that must be refused.
        if (!c.value.empty()) {
            EXPECT_EQ(QueryBootloader(connection, c.command, 100), c.value);
        } else {
            // The message quotes the answer with only its last byte, the line feed, cut off.
            std::string answer = c.answer.substr(0, c.answer.size() - 1);
            try {
                QueryBootloader(connection, c.command, 100);
                ADD_FAILURE() << "accepted";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(e.what(), "Invalid response from device for command '" + c.command.substr(1) + "': " +
                                        answer);
            }
        }
        // Accepted or not, the command must have been written exactly once with a line feed.
        EXPECT_EQ(connection.Written(), c.command + "\n");
    }
}

TEST(QueryBootloader, DecimalValues) {
    struct Case {
        const char* text;
        int value;  // -1: refused
    };
    // Signs, blanks, exponents, leading zeros and values above 65535 are all refused.
    const Case cases[] = {{"101", 101}, {"0", 0}, {"65535", 65535}, {"65536", -1}, {"abc", -1},
                          {"", -1},     {"12 ", -1}, {"-1", -1},     {"1e3", -1},   {"000042", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<uint16_t> v = ParseDecimalU16(c.text);
        EXPECT_EQ(v ? static_cast<int>(*v) : -1, c.value);
    }
}

}  // namespace
