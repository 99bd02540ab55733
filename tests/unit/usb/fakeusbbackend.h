#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "connect/usbbackend.h"
#include "connect/usberror.h"

// An in-process USB backend for the transport rules. A device's state is
// shared between the test and the device object the connection owns, so the
// test can feed IN transfers, decide how writes end and read back every call
// the connection made ("StartRead 65", "WaitRead 10", "CancelRead", ...).
struct FakeUSBState {
    // TakenAtCancel: not taken within the wait, but the device took it just
    // as it was cancelled (the cancel finds it completed).
    enum class WriteMode { Accept, Refuse, WaitFails, Gone, TakenAtCancel };

    std::deque<std::vector<uint8_t>> in;  // each completes one read
    int readError = 0;                    // a read completes with this error (unplug: -4)
    bool readWaitFails = false;
    std::deque<WriteMode> writeModes;     // one per write; Accept when empty
    std::vector<std::vector<uint8_t>> out;
    std::map<uint8_t, std::vector<uint8_t>> descriptors;  // by index; a missing one fails
    std::vector<uint16_t> stringLanguages;                // languages asked for strings 2 and 3
    bool flushFails = false;
    std::vector<std::string> calls;

    // Calls that start with prefix, in order.
    std::vector<std::string> Calls(const std::string& prefix) const;
    // Position of the first call equal to name, or -1.
    int IndexOf(const std::string& name) const;
};

class FakeUSBBackend : public Connection::USBBackend {
public:
    // A device at path; openResult decides how opening it ends.
    std::shared_ptr<FakeUSBState> Add(uint16_t vid, uint16_t pid, const std::string& path,
                                      int openResult = Connection::kUSBSuccess);
    int listResult = Connection::kUSBSuccess;

    int List(std::vector<Connection::USBListEntry>* devices) override;
    int Open(const wxString& path, std::unique_ptr<Connection::USBDevice>* device) override;

private:
    struct Entry {
        Connection::USBListEntry entry;
        int openResult;
        std::shared_ptr<FakeUSBState> state;
    };
    std::vector<Entry> devices_;
};

// A string descriptor with header, for FakeUSBState::descriptors.
std::vector<uint8_t> Utf16Descriptor(const std::u16string& text);

// What "USB IO error, error code %d" shows for the backend codes on each
// system: libusb's numbers on Linux; on Windows the system's error codes
// of winerror.h (ERROR_IO_DEVICE 1117, ERROR_SEM_TIMEOUT 121,
// ERROR_IO_PENDING 997).
#ifdef _WIN32
constexpr const char* kIOErrorText = "USB IO error, error code 1117";
constexpr const char* kTimeoutText = "USB IO error, error code 121";
constexpr const char* kPendingText = "USB IO error, error code 997";
#else
constexpr const char* kIOErrorText = "USB IO error, error code -1";
constexpr const char* kTimeoutText = "USB IO error, error code -7";
constexpr const char* kPendingText = "USB IO error, error code 1";
#endif
