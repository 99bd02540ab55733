#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "connect/usbbackend.h"

namespace Connection {

// What an opened Windows USB device does with one overlapped request: the
// HID class driver through ReadFile/WriteFile, WinUSB through its pipe
// calls. Tests put a port of their own here, since Wine has no WinUSB.
class OverlappedPort {
public:
    virtual ~OverlappedPort() = default;
    // FALSE with the last error ERROR_IO_PENDING when queued.
    virtual BOOL BeginRead(uint8_t* target, DWORD size, OVERLAPPED* request) = 0;
    virtual BOOL BeginWrite(const uint8_t* data, DWORD size, DWORD transferTimeoutMs, OVERLAPPED* request) = 0;
    // The outcome of a completed request, without waiting.
    virtual BOOL Result(OVERLAPPED* request, DWORD* transferred) = 0;
    virtual void Cancel(OVERLAPPED* request) = 0;
    virtual int GetStringDescriptor(uint8_t index, uint16_t langId, uint8_t* buffer, size_t size,
                                    size_t* transferred) = 0;
    virtual bool FlushIn() = 0;
};

// The system's error code as a backend result code: a device that is gone
// (1167, or 22 / 995-after-unplug seen by the HID driver as 1167) reads as
// unplugged, "access denied" (5) as such, the semaphore time-out (121) of a
// pipe policy as a time-out, a cancelled request (995) as interrupted; any
// other code is passed on negated, so it shows as the system's number.
int USBCodeFromWindowsError(DWORD error);

// The queued requests of USBDevice over one OverlappedPort: one read and one
// write at a time, each with its own manual-reset event.
class OverlappedUSBDevice : public USBDevice {
public:
    explicit OverlappedUSBDevice(std::unique_ptr<OverlappedPort> port);
    ~OverlappedUSBDevice() override;

    int StartRead(uint8_t* target, size_t size) override;
    USBWait WaitRead(int timeoutMs) override;
    int ReadResult(size_t* transferred) override;
    void CancelRead() override;

    int StartWrite(const uint8_t* data, size_t size, unsigned transferTimeoutMs) override;
    USBWait WaitWrite(int timeoutMs) override;
    int WriteResult(size_t* transferred) override;
    void CancelWrite() override;

    int GetStringDescriptor(uint8_t index, uint16_t langId, uint8_t* buffer, size_t size,
                            size_t* transferred) override;
    bool FlushIn() override;

private:
    struct Request {
        OVERLAPPED overlapped{};
        bool queued = false;
        int Begin(BOOL started);
        USBWait Wait(int timeoutMs) const;
        int Collect(OverlappedPort& port, size_t* transferred);
    };

    std::unique_ptr<OverlappedPort> port_;
    Request read_;
    Request write_;
    std::vector<uint8_t> writeData_;
};

}  // namespace Connection
