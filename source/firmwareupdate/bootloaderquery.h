#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Connection {
class Conn;
}

// One exchange with the device's bootloader: the command with a line feed,
// then one answer line "=" NAME "=" value, NAME being the command from its
// second character up to the first blank. Returns the value (at least one
// character; a carriage return stays part of it). Throws the transport
// exceptions and std::runtime_error "Invalid response from device for
// command '...': ..." for any other line.
std::string QueryBootloader(Connection::Conn& connection, const std::string& command, uint16_t timeoutMs);

// A bootloader value as a decimal number: digits only, no sign, no blanks.
std::optional<uint16_t> ParseDecimalU16(const std::string& value);
