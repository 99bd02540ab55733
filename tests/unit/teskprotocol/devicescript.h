#pragma once

#include <memory>
#include <string>
#include <vector>

#include "connect/conn.h"

// Transcript pieces for ScriptedPeer that describe the device's side of the
// common conversations.
namespace script {

// "> command" and "< =echo=value": one exchange answered by the device.
std::string Exchange(const std::string& command, const std::string& value);
// "?NAME" answered with value.
std::string Read(const std::string& name, const std::string& value);
// "!NAME value" answered "OK".
std::string Write(const std::string& name, const std::string& value);
// The identification of GetDeviceInfo for an application firmware.
std::string Identification(const std::string& type = "VEMO", int version = 242, int serial = 1234);
// What the TeskProtocol destructor sends.
std::string ProtocolClosing();
// A Vemo::Box being created (identification, "WATCHDOG" 0) and destroyed.
std::string BoxOpening(int version = 242, int serial = 1234);
std::string BoxClosing();

}  // namespace script

// A TCP connection to a ScriptedPeer on loopback.
std::unique_ptr<Connection::Conn> ConnectTo(unsigned short port);
