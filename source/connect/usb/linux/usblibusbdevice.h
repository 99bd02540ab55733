#pragma once

#include <vector>

#include "connect/usbbackend.h"

struct libusb_context;
struct libusb_device_handle;
struct libusb_transfer;

namespace Connection {

// The vendor bulk interface's number, claimed on open and released on close.
constexpr int kBulkInterface = 0;

// The vendor bulk interface (interface 0, endpoints 0x81 and 0x01) of one
// device opened through libusb. Reads and writes are libusb's asynchronous
// transfers, so a read really stays in flight between the connection's waits
// and a cancel really ends it. Each device has a libusb context of its own,
// whose events only the thread using the device handles.
class USBLibusbDevice : public USBDevice {
public:
    // Takes over the context and the handle, whose interface 0 is claimed.
    USBLibusbDevice(libusb_context* context, libusb_device_handle* handle);
    ~USBLibusbDevice() override;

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
    bool FlushIn() override { return true; }  // libusb keeps no IN data between transfers

private:
    enum class State { Idle, InFlight, Done };
    struct Transfer {
        libusb_transfer* transfer = nullptr;
        State state = State::Idle;
        int completed = 0;  // set by the completion callback, watched by the event loop
    };
    int Submit(Transfer& t, unsigned char endpoint, uint8_t* buffer, size_t size, unsigned timeoutMs);
    USBWait Wait(Transfer& t, int timeoutMs);
    static int Collect(Transfer& t, size_t* transferred);
    static void Cancel(Transfer& t);
    bool Drain(Transfer& t);
    static void Completed(libusb_transfer* transfer);

    libusb_context* context_;
    libusb_device_handle* handle_;
    Transfer read_;
    Transfer write_;
    std::vector<uint8_t> writeData_;
};

}  // namespace Connection
