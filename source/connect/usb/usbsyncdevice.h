#pragma once

#include <vector>

#include "connect/usbbackend.h"
#include "connect/usberror.h"

namespace Connection {

// Base for backends whose library only offers blocking calls with a time-out
// (hidapi, the simulator tunnel). A queued request is carried out while the
// connection waits for it, so waiting up to N ms becomes one call bounded by
// N ms; data the device sends in between stays with the device until then.
class USBSyncDevice : public USBDevice {
public:
    int StartRead(uint8_t* target, size_t size) override;
    USBWait WaitRead(int timeoutMs) override;
    int ReadResult(size_t* transferred) override;
    void CancelRead() override;

    int StartWrite(const uint8_t* data, size_t size, unsigned transferTimeoutMs) override;
    USBWait WaitWrite(int timeoutMs) override;
    int WriteResult(size_t* transferred) override;
    void CancelWrite() override;

protected:
    // One read within timeoutMs (0: only what is there now): bytes stored
    // (> 0), 0 when nothing came, or a negative error.
    virtual int ReadFor(uint8_t* target, size_t size, unsigned timeoutMs) = 0;
    // One write within timeoutMs: bytes accepted, or a negative error
    // (kUSBErrorTimeout when it was not accepted in time).
    virtual int WriteFor(const uint8_t* data, size_t size, unsigned timeoutMs) = 0;

private:
    enum class State { Idle, Queued, Done };
    struct Request {
        State state = State::Idle;
        int result = kUSBSuccess;
        size_t transferred = 0;
        void Finish(int code);
    };
    static int Collect(Request& request, size_t* transferred);

    Request read_;
    uint8_t* readTarget_ = nullptr;
    size_t readSize_ = 0;
    Request write_;
    std::vector<uint8_t> writeData_;
    unsigned writeLimitMs_ = 0;
};

}  // namespace Connection
