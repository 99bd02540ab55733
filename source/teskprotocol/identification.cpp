// Identification of a device on a connection that no protocol thread owns
// yet: used by the TeskProtocol constructor and by the device search.
#include <chrono>
#include <thread>
#include <wx/translation.h>

#include "teskprotocol/devicetext.h"
#include "teskprotocol/teskprotocol.h"
#include "util/log.h"

namespace {

constexpr const char* kInfoFunction = "TeskProtocol::GetDeviceInfo";
constexpr const char* kCheckFunction = "TeskProtocol::CheckVersion";
// Longer answers are cut at 39 bytes; Ask's buffer has one byte more for the zero Receive leaves
// after what it got.
constexpr size_t kAnswerCapacity = 39;
constexpr uint16_t kAnswerTimeoutMs = 1000;
constexpr uint16_t kFlushTimeoutMs = 10000;
constexpr int kSettleMs = 200;
// Outside the known ?APP codes 0..2, so it is reported as unknown.
constexpr int32_t kUnknownStatus = 99;

std::string Ask(Connection::Conn& connection, const std::string& command) {
    const std::string line = command + "\n";
    connection.Send(line.data(), line.size());
    char buffer[kAnswerCapacity + 1];
    // The answer is built from the count Receive returns, so the terminating zero is not part of
    // it.
    std::string answer(buffer, connection.Receive(buffer, kAnswerCapacity, kAnswerTimeoutMs));
    if (!answer.empty() && answer.back() == '\r')
        answer.pop_back();
    return answer;
}

// The value after "=NAME=" as a number, if the answer has that form.
bool NumberAfter(const std::string& answer, const std::string& prefix, int32_t* value) {
    // On an answer shorter than the prefix, compare fails, so "=VE" is rejected without reading
    // past its end.
    return answer.compare(0, prefix.size(), prefix) == 0 && ParseLeadingInt(answer.substr(prefix.size()), value);
}

bool Invalid(const char* command, const std::string& answer) {
    VEMO_LOG("teskprotocol", kInfoFunction)("Invalid response on %s command: %s", command, DeviceTextForLog(answer));
    return false;
}

const char* FirmwareStatusText(int32_t status) {
    switch (status) {
    case 0:
        return "firmware code found and validated.";
    case 1:
        return "firmware code memory is empty.";
    case 2:
        return "firmware code checksum failure.";
    default:
        return "firmware code status is unknown.";
    }
}

void ReportBootloader(Connection::Conn& connection) {
    int32_t status = kUnknownStatus;
    // An answer without "=APP=" and a number is logged as an unknown firmware status.
    if (!NumberAfter(Ask(connection, "?APP"), "=APP=", &status))
        status = kUnknownStatus;
    VEMO_LOG("teskprotocol", kCheckFunction)("Device bootloader active, %s", FirmwareStatusText(status));
}

bool IsExpectedDevice(Connection::Conn& connection) {
    DeviceInfo info;
    if (!TeskProtocol::GetDeviceInfo(connection, info))
        return false;
    const bool bootloader = info.type == "BOOTLOADER";
    // A BOOTLOADER above version 100 (1.00) is refused after its firmware status is logged; one at
    // 100 or below skips the "Device found" record and fails below as an invalid type.
    if (bootloader && info.version > 100) {
        ReportBootloader(connection);
        return false;
    }
    if (!bootloader)
        VEMO_LOG("teskprotocol", kCheckFunction)("Device found: %s, rev %d.%02d, SN %d", DeviceTextForLog(info.type),
                                          info.version / 100, info.version % 100, info.serialNumber);
    // The comparison is exact: a type such as "VEMO2" is refused.
    if (info.type == "VEMO")
        return true;
    VEMO_LOG("teskprotocol", kCheckFunction)("Invalid device type: %s", DeviceTextForLog(info.type));
    return false;
}

}  // namespace

bool TeskProtocol::GetDeviceInfo(Connection::Conn& connection, DeviceInfo& info) {
    // Live data or device messages may be streaming from an earlier session:
    // switch them off and let the line go quiet before asking anything.
    Ask(connection, "!SR 0");
    Ask(connection, "!DIAG 0");
    // The pause lets the answers to both switch-off commands arrive, so the flush discards them
    // with any stray lines.
    std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
    connection.FlushReceiveBuffer(kFlushTimeoutMs);
    // Asking is passed as a function, so ReadDeviceInfo parses answers without touching the
    // connection itself.
    return ReadDeviceInfo([&connection](const std::string& command) { return Ask(connection, command); }, info);
}

bool TeskProtocol::ReadDeviceInfo(const std::function<std::string(const std::string&)>& ask, DeviceInfo& info) {
    const std::string type = ask("?DEV");
    // An empty or short answer fails this comparison and is logged as invalid.
    if (type.compare(0, 5, "=DEV=") != 0)
        return Invalid("?DEV", type);
    info.type = type.substr(5);

    const std::string version = ask("?VER");
    if (!NumberAfter(version, "=VER=", &info.version))
        return Invalid("?VER", version);
    // A bootloader has no serial number: ?SN is not asked and the field is set to 0.
    if (info.type == "BOOTLOADER") {
        info.serialNumber = 0;
        return true;
    }
    const std::string serial = ask("?SN");
    if (!NumberAfter(serial, "=SN=", &info.serialNumber))
        return Invalid("?SN", serial);
    return true;
}

bool TeskProtocol::CheckVersion(Connection::Conn& connection) {
    // Only connection time-outs and errors become false here; any other exception reaches the
    // caller.
    try {
        return IsExpectedDevice(connection);
    } catch (const Connection::Timeout&) {
        VEMO_LOG("teskprotocol", kCheckFunction)("Communication timeout during firmware version test");
    } catch (const Connection::Exception&) {
        VEMO_LOG("teskprotocol", kCheckFunction)("Communication error during firmware version test");
    }
    return false;
}
