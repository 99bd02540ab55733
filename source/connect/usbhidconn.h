#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "connect/conn.h"
#include "connect/usbbackend.h"
#include "connect/usbdeviceinfo.h"

namespace Connection {

// The byte stream carried in HID reports: every transfer is 65 bytes, report
// id 0 and 64 payload bytes; a zero byte ends the data of a report (so the
// stream itself carries no zero bytes; the device protocol is text). One read
// is always pending from opening until destruction. The firmware update uses
// it for the bootloader identities.
class USBHIDConn : public Conn {
public:
    static constexpr size_t kReportSize = 65;
    static constexpr int kPayloadSize = 64;

    // At most one entry: the first device of the vendor with that product id
    // (0 accepts any product) that can be opened.
    static std::vector<USBDeviceInfo> Enumerate(uint16_t vendorId, uint16_t productId);
    static std::vector<USBDeviceInfo> Enumerate(uint16_t vendorId, uint16_t productId, USBBackend& backend);

    // Opens the device at path; the connection is named by the path.
    explicit USBHIDConn(const wxString& path);
    USBHIDConn(const wxString& path, USBBackend& backend);
    // Opens the device Enumerate finds; the connection is named by its path.
    USBHIDConn(uint16_t vendorId, uint16_t productId);
    USBHIDConn(uint16_t vendorId, uint16_t productId, USBBackend& backend);
    // Cancels the pending read and waits for it before the buffers go.
    ~USBHIDConn() override;

    bool InputReady() override;

protected:
    // Waits up to 10 ms for a report when none is buffered.
    int DoRead(char* byte) override;
    // Sends whole reports; a report not taken within 100 ms is cancelled and
    // the bytes sent so far are returned (Send retries the rest).
    int DoWrite(const void* data, size_t length) override;
    void DiscardInput() override;

private:
    void OpenPath(const wxString& path, USBBackend& backend);
    void StartRead();
    int TakeReport(char* byte);
    int Deliver(char* byte);
    // One report of up to 64 bytes; false when it was not taken in time.
    bool WriteReport(const char* data, int count);
    // After a write was cancelled: whether the device took it all the same.
    bool CancelledReportWasTaken();

    // Declared before the device, so the device goes first on destruction and
    // nothing it still holds can point into freed buffers.
    uint8_t readReport_[kReportSize] = {};
    char data_[kPayloadSize] = {};
    int32_t position_ = kPayloadSize;  // next byte of data_ to deliver; 64: none left
    bool readPending_ = false;
    std::unique_ptr<USBDevice> device_;
};

}  // namespace Connection
