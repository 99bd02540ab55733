#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "connect/conn.h"
#include "connect/usbbackend.h"
#include "connect/usbdeviceinfo.h"

namespace Connection {

// The byte stream over the device's vendor bulk interface: reads from
// endpoint 0x81 in transfers of up to 128 bytes (zero bytes in them are
// skipped), writes to endpoint 0x01 within 2000 ms. The transport of the
// communication setup's USB choice, named "USB VID=xxxx PID=xxxx".
class WinUSBConn : public Conn {
public:
    static constexpr int kBufferSize = 128;
    static constexpr unsigned kWriteLimitMs = 2000;

    // Every attached device of the vendor with that product id (0: any
    // product, each listed with the product id its path names), with its
    // product and serial strings.
    static std::vector<USBDeviceInfo> Enumerate(uint16_t vendorId, uint16_t productId);
    static std::vector<USBDeviceInfo> Enumerate(uint16_t vendorId, uint16_t productId, USBBackend& backend);

    // Opens the first device Enumerate finds.
    WinUSBConn(uint16_t vendorId, uint16_t productId);
    WinUSBConn(uint16_t vendorId, uint16_t productId, USBBackend& backend);
    // Opens the device at path; the ids for the name come from its
    // "vid_"/"pid_" parts (std::invalid_argument "invalid stoul argument" when
    // no hex digit follows a marker, std::out_of_range "stoul argument out of
    // range" on overflow).
    explicit WinUSBConn(const wxString& path);
    WinUSBConn(const wxString& path, USBBackend& backend);
    // Cancels a pending read and waits for it before the buffer goes.
    ~WinUSBConn() override;

    bool InputReady() override;

protected:
    // Starts a read when none is pending; waits 0 ms for a read started in
    // this call, 10 ms for one that was already pending.
    int DoRead(char* byte) override;
    int DoWrite(const void* data, size_t length) override;
    void DiscardInput() override;

private:
    void SetName(uint16_t vendorId, uint16_t productId);
    void OpenPath(const wxString& path, USBBackend& backend);
    bool Fetch(int waitMs);
    int Deliver(char* byte);

    // Declared before the device, which therefore goes first on destruction.
    uint8_t buffer_[kBufferSize] = {};
    int32_t fill_ = 0;
    int32_t pos_ = 0;
    bool readPending_ = false;
    std::unique_ptr<USBDevice> device_;
};

}  // namespace Connection
