#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "connect/conn.h"
#include "teskprotocol/deviceinfo.h"
#include "util/noncopyable.h"

// The device answered "=ERR=": it refused the command and the link works on.
// A caller that changed the device on the way can still put it back.
// The message is the protocol's ("Error with command '...'"); the device's
// own reason ("value out of range") comes along for a caller that tells the
// user why a value was refused.
class DeviceRefusal : public wruntime_error {
public:
    explicit DeviceRefusal(const wxString& message, const wxString& reason = wxString())
        : wruntime_error(message), reason_(reason.utf8_string()) {}
    wxString Reason() const { return wxString::FromUTF8(reason_); }

private:
    std::string reason_;  // UTF-8, as the message travels
};

// The device's line protocol: "?NAME" reads, "!NAME value" writes or acts; the
// answer is "=", the command without its prefix (the echo), "=" and the value,
// or "=ERR=" and the device's error text.
//
// After identifying the device the object hands the connection to its
// protocol thread, which from then on is the connection's only user. Every
// operation below may be called from any thread; the thread serialises them.
class TeskProtocol : private noncopyable {
public:
    class ProtocolThread;

    // Identifies the device on the raw connection, then starts the protocol
    // thread. Throws wruntime_error "Device initialization failed!" when the
    // identification fails with an exception (the connection is closed then).
    explicit TeskProtocol(std::unique_ptr<Connection::Conn> connection);
    // Stops the protocol thread (which silences the device) and closes the
    // connection. Returns also when the connection is dead.
    ~TeskProtocol();

    // One exchange: command without line feed in, the value after the echo
    // returned. Throws wruntime_error for a time-out, an answer whose echo
    // does not match, an empty answer or a terminated thread, and its kind
    // DeviceRefusal for an "=ERR=" answer.
    std::string SendAndExpectAnswer(const std::string& command, unsigned timeoutMs);
    // The check of one answer line against its command: the value after the
    // echo, or the exceptions SendAndExpectAnswer throws for a bad answer.
    static std::string ValueOfAnswer(const std::string& command, const std::string& answer);

    // The oldest queued "@" line, or an empty string. For the one live-data
    // consumer only (the GUI thread). Throws when the thread has ended.
    std::string PopActualDataLine();
    // While set, live-data lines are dropped as they arrive (see
    // ProtocolThread::DiscardLiveData).
    void DiscardLiveData(bool discard);

    // Typed parameter access ("?NAME", "!NAME value").
    int32_t GetParameter(const std::string& name);
    std::string GetStringParameter(const std::string& name);
    void SetParameter(const std::string& name, int32_t value);
    void SetStringParameter(const std::string& name, const std::string& text);

    const DeviceInfo& GetInfo() const { return info_; }
    const std::string& GetDeviceTypeName() const { return deviceTypeName_; }

    // Identification on a connection that no protocol thread owns. True when
    // every answer was understood; transport errors propagate.
    static bool GetDeviceInfo(Connection::Conn& connection, DeviceInfo& info);
    // The questions of the identification and the checks of their answers;
    // ask sends one command and returns its answer line.
    static bool ReadDeviceInfo(const std::function<std::string(const std::string&)>& ask, DeviceInfo& info);
    // The device search's probe: true for a responding "VEMO" application.
    // Logs what it found; transport errors give false.
    static bool CheckVersion(Connection::Conn& connection);

    // Time-outs of the typed operations, in milliseconds.
    static constexpr unsigned kParameterTimeoutMs = 1000;
    static constexpr unsigned kStringParameterTimeoutMs = 60000;

private:
    void SetAndExpectOK(const std::string& name, const std::string& value, const char* function,
                        const char* operation);

    std::string deviceTypeName_;
    DeviceInfo info_;
    std::unique_ptr<ProtocolThread> thread_;
};
