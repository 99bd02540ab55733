/*
 * Builds transcript text for the scripted device. Each exchange is a "> " line the host must send
 * and a "< " line the device answers with, echoing the command without its '?' or '!'. Read and
 * Write wrap Exchange, and the opening and closing helpers join writes in the order the program
 * sends them, so tests can put their own lines between them. ConnectTo opens a socket connection
 * to such a peer on loopback.
 */
#include "devicescript.h"

#include "connect/socketconn.h"

namespace script {

std::string Exchange(const std::string& command, const std::string& value) {
    // substr(1) drops the leading '?' or '!', so "!SR 0" is answered "=SR 0=OK". The command must
    // not be empty.
    return "> " + command + "\n< =" + command.substr(1) + "=" + value + "\n";
}

std::string Read(const std::string& name, const std::string& value) {
    return Exchange("?" + name, value);
}

std::string Write(const std::string& name, const std::string& value) {
    return Exchange("!" + name + " " + value, "OK");
}

std::string Identification(const std::string& type, int version, int serial) {
    std::string text = Write("SR", "0") + Write("DIAG", "0") + Read("DEV", type) + Read("VER", std::to_string(version));
    // A bootloader is not asked "?SN", matching the expectations in the identification tests.
    if (type != "BOOTLOADER")
        text += Read("SN", std::to_string(serial));
    return text;
}

std::string ProtocolClosing() {
    return Write("DIAG", "0") + Write("SR", "0");
}

std::string BoxOpening(int version, int serial) {
    return Identification("VEMO", version, serial) + Write("WATCHDOG", "0");
}

std::string BoxClosing() {
    // The box's own closing writes come first, then the writes of the protocol destructor, so DIAG
    // 0 and SR 0 appear twice.
    return Write("DIAG", "0") + Write("SR", "0") + Write("WATCHDOG", "0") + ProtocolClosing();
}

}  // namespace script

std::unique_ptr<Connection::Conn> ConnectTo(unsigned short port) {
    return std::make_unique<Connection::SocketConn>("127.0.0.1", port);
}
