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
    // The outcome of the request (GetOverlappedResult): without waiting
    // (ERROR_IO_INCOMPLETE while it runs), or, with wait, once it has ended.
    virtual BOOL Result(OVERLAPPED* request, DWORD* transferred, BOOL wait) = 0;
    // Asks the system to end the request; it may end later (CancelIoEx
    // does not wait).
    virtual void Cancel(OVERLAPPED* request) = 0;
    virtual int GetStringDescriptor(uint8_t index, uint16_t langId, uint8_t* buffer, size_t size,
                                    size_t* transferred) = 0;
    virtual bool FlushIn() = 0;
};

// The queued requests of USBDevice over one OverlappedPort: one read and one
// write at a time, each with its own manual-reset event. The system owns a
// request's OVERLAPPED and buffer from its start until it has ended, also
// after a cancel: a cancel waits for that end, a new request of the same
// kind is refused while one runs, and the destructor frees nothing before
// every request has ended.
class OverlappedUSBDevice : public USBDevice {
public:
    explicit OverlappedUSBDevice(std::unique_ptr<OverlappedPort> port);
    ~OverlappedUSBDevice() override;

    // kUSBErrorBusy while the last read has not ended.
    int StartRead(uint8_t* target, size_t size) override;
    USBWait WaitRead(int timeoutMs) override;
    int ReadResult(size_t* transferred) override;
    // Returns once the read has ended; ReadResult then gives how.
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
        bool queued = false;   // the system holds the request
        bool settled = false;  // ended by a cancel; its outcome waits below
        int settledCode = 0;
        DWORD settledBytes = 0;
        bool Prepare();
        int Begin(BOOL started);
        USBWait Wait(int timeoutMs) const;
        int Collect(OverlappedPort& port, size_t* transferred);
        void CancelAndSettle(OverlappedPort& port);
    };

    std::unique_ptr<OverlappedPort> port_;
    Request read_;
    Request write_;
    std::vector<uint8_t> writeData_;
};

}  // namespace Connection
