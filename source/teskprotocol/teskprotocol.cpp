/*
 * Wraps a connection in a protocol object. The constructor identifies the device on the bare
 * connection, then hands the connection to a protocol thread that is its only user from then on.
 * Every exchange goes through SendAndExpectAnswer, which refuses control characters, lets the
 * thread carry the command, and checks and strips the device's "=echo=" prefix. Parameter reads
 * and writes build "?name" and "!name value" commands on top of it and check the values that come
 * back.
 */
#include "teskprotocol/teskprotocol.h"

#include <wx/translation.h>

#include "teskprotocol/devicetext.h"
#include "teskprotocol/protocolthread.h"
#include "util/log.h"

namespace {

constexpr const char* kExchangeFunction = "TeskProtocol::SendAndExpectAnswer";

wxString CommandError(const std::string& echo) {
    return wxString::Format(_("Error with command '%s'"), FromDeviceText(echo));
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A value with a line feed would reach the device as a second command of
// its own; no command the program sends contains control characters.
void RejectControlCharacters(const std::string& command) {
    for (const char c : command) {
        // Tab, CR and LF are all below 0x20 and refused; bytes 0x80 and above are compared
        // unsigned, so they pass.
        if (static_cast<unsigned char>(c) < 0x20) {
            VEMO_LOG("teskprotocol", kExchangeFunction)("Command with a control character refused: %s",
                                                 FromDeviceText(command));
            throw wruntime_error(_("Invalid character in the command for the device"));
        }
    }
}

}  // namespace

TeskProtocol::TeskProtocol(std::unique_ptr<Connection::Conn> connection) : deviceTypeName_("Vemo") {
    try {
        // An answer that could not be parsed leaves the record partly empty;
        // only a failing connection stops the construction.
        GetDeviceInfo(*connection, info_);
    } catch (...) {
        VEMO_LOG("teskprotocol", "TeskProtocol::TeskProtocol")("Device initialization failed!");
        connection.reset();
        throw wruntime_error(_("Device initialization failed!"));
    }
    // Only after identification does the thread take ownership of the connection.
    thread_ = std::make_unique<ProtocolThread>(std::move(connection), deviceTypeName_);
    thread_->Start();
}

TeskProtocol::~TeskProtocol() = default;

// Checked first, so a refused command never reaches the thread or the device.
std::string TeskProtocol::SendAndExpectAnswer(const std::string& command, unsigned timeoutMs) {
    RejectControlCharacters(command);
    return ValueOfAnswer(command, thread_->SendAndExpectAnswer(command, timeoutMs));
}

std::string TeskProtocol::ValueOfAnswer(const std::string& command, const std::string& answer) {
    // The echo is the command without its first character: for "?VER" it is "VER", so the expected
    // answer looks like "=VER=123".
    const std::string echo = command.empty() ? std::string() : command.substr(1);
    // The thread returns an empty answer when it ended while this caller waited.
    if (answer.empty()) {
        VEMO_LOG("teskprotocol", kExchangeFunction)("unexpected empty answer from device for command %s",
                                             FromDeviceText(echo));
        throw wruntime_error(_("Unexpected empty answer from device"));
    }
    // The device's text after "=ERR=" becomes the refusal's detail.
    if (StartsWith(answer, "=ERR=")) {
        VEMO_LOG("teskprotocol", kExchangeFunction)("Error for command '%s': %s", FromDeviceText(echo),
                                             DeviceTextForLog(answer.substr(5)));
        throw DeviceRefusal(CommandError(echo), DeviceTextForLog(answer.substr(5)));
    }
    // An answer meant for an earlier caller who gave up fails here: its echo
    // is not ours.
    if (answer.size() >= echo.size() + 3 && answer[0] == '=' && answer.compare(1, echo.size(), echo) == 0 &&
        answer[echo.size() + 1] == '=')
        return answer.substr(echo.size() + 2);
    // Reached for an answer such as "=SN=5" to "?VER", or one shorter than the echo plus three:
    // "=VER=" has 5 characters, below 6, so an empty value fails too.
    VEMO_LOG("teskprotocol", kExchangeFunction)("Invalid response from device for command '%s': %s", FromDeviceText(echo),
                                         DeviceTextForLog(answer));
    throw wruntime_error(CommandError(echo));
}

void TeskProtocol::DiscardLiveData(bool discard) {
    thread_->DiscardLiveData(discard);
}

std::string TeskProtocol::PopActualDataLine() {
    return thread_->PopActualDataLine();
}

int32_t TeskProtocol::GetParameter(const std::string& name) {
    const std::string text = SendAndExpectAnswer("?" + name, kParameterTimeoutMs);
    int32_t value = 0;
    // Text after the number is ignored: "12 mV" gives 12.
    if (ParseLeadingInt(text, &value))
        return value;
    VEMO_LOG("teskprotocol", "TeskProtocol::GetParameter")("Invalid response in GetParameter() for %s: %s",
                                                    FromDeviceText(name), DeviceTextForLog(text));
    throw wruntime_error(_("Invalid response when getting parameter ") + FromDeviceText(name));
}

std::string TeskProtocol::GetStringParameter(const std::string& name) {
    // The value comes back as the device sent it, checked only by its echo.
    return SendAndExpectAnswer("?" + name, kStringParameterTimeoutMs);
}

void TeskProtocol::SetParameter(const std::string& name, int32_t value) {
    // std::to_string(-5) gives "-5", so the command becomes "!name -5".
    SetAndExpectOK(name, std::to_string(value), "TeskProtocol::SetParameter", "SetParameter");
}

void TeskProtocol::SetStringParameter(const std::string& name, const std::string& text) {
    SetAndExpectOK(name, text, "TeskProtocol::SetStringParameter", "SetStringParameter");
}

// function and operation are literals: a log record keeps the pointer.
void TeskProtocol::SetAndExpectOK(const std::string& name, const std::string& value, const char* function,
                                  const char* operation) {
    // For name "X" and value "5" the command is "!X 5", whose echo is "X 5", so success is the
    // answer "=X 5=OK".
    const std::string text = SendAndExpectAnswer("!" + name + " " + value, kParameterTimeoutMs);
    // Only exactly "OK" counts as success.
    if (text == "OK")
        return;
    VEMO_LOG("teskprotocol", function)("Invalid response in %s() for %s: %s", operation, FromDeviceText(name),
                                DeviceTextForLog(text));
    throw wruntime_error(_("Invalid response when setting parameter ") + FromDeviceText(name));
}
