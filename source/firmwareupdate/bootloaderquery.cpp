/*
 * Sends one bootloader command line and accepts only an answer that echoes the command's name
 * between equals signs, returning what follows the second sign. Also reads such values as 16-bit
 * decimals.
 */
#include "firmwareupdate/bootloaderquery.h"

#include <stdexcept>

#include "connect/conn.h"

namespace {
constexpr size_t kAnswerCapacity = 99;
}  // namespace

std::string QueryBootloader(Connection::Conn& connection, const std::string& command, uint16_t timeoutMs) {
    const std::string line = command + "\n";
    connection.Send(line.data(), line.size());
    // The name skips the command's first character and stops before the first blank: for "!VER x",
    // find gives 4, so substr(1, 3) yields "VER".
    const std::string name = command.substr(1, command.find(' ') == std::string::npos ? std::string::npos
                                                                                       : command.find(' ') - 1);
    char buffer[kAnswerCapacity + 1];
    const size_t n = connection.Receive(buffer, kAnswerCapacity, timeoutMs);
    const std::string answer(buffer, n);
    // Requiring name.size() + 3 characters leaves at least one value character after the second
    // '='.
    const bool valid = answer.size() >= name.size() + 3 && answer[0] == '=' &&
                       answer.compare(1, name.size(), name) == 0 && answer[name.size() + 1] == '=';
    if (!valid)
        throw std::runtime_error("Invalid response from device for command '" + command.substr(1) + "': " + answer);
    return answer.substr(name.size() + 2);
}

std::optional<uint16_t> ParseDecimalU16(const std::string& value) {
    // Five digits at most keeps number far from overflow; values from 65536 to 99999 are refused
    // below.
    if (value.empty() || value.size() > 5)
        return std::nullopt;
    unsigned long number = 0;
    for (char c : value) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + static_cast<unsigned long>(c - '0');
    }
    if (number > 0xFFFF)
        return std::nullopt;
    return static_cast<uint16_t>(number);
}
