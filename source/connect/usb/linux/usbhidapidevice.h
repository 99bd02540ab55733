#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <wx/string.h>

#include "connect/usb/boundedwriter.h"
#include "connect/usb/usbsyncdevice.h"

struct hid_device_;

namespace Connection {

// The hidapi calls on one opened device, as the device below makes them;
// HidapiCallsFor gives the real ones, tests put their own in their place so
// that the report handling is tried without hardware. Each function keeps
// the device open for as long as it lives.
struct HidapiCalls {
    // hid_read_timeout: at most length bytes into data; bytes read, 0, or -1.
    std::function<int(uint8_t* data, size_t length, int timeoutMs)> read;
    // hid_write: the whole report, report id first; bytes written or -1.
    BoundedWriter::WriteFunction write;
    // hid_error: the text of the last failure.
    std::function<wxString()> error;
    // hid_get_product_string / hid_get_serial_number_string: 0 or -1.
    std::function<int(wchar_t* text, size_t max)> productString;
    std::function<int(wchar_t* text, size_t max)> serialString;
};

// The calls on a device hid_open_path gave; hid_close runs once the last of
// them (a write in flight on the writer's thread included) is gone.
HidapiCalls HidapiCallsFor(hid_device_* device);

// One HID device opened through hidapi (hidraw). hidraw hands over the 64
// data bytes of a report without the report id 0, and takes reports with it;
// this class adds the id on reads so that whole 65-byte reports cross the
// backend interface in both directions.
class USBHidapiDevice : public USBSyncDevice {
public:
    USBHidapiDevice(hid_device_* device, const std::string& path);
    USBHidapiDevice(HidapiCalls calls, const std::string& path);
    ~USBHidapiDevice() override;

    int GetStringDescriptor(uint8_t index, uint16_t langId, uint8_t* buffer, size_t size,
                            size_t* transferred) override;
    bool FlushIn() override { return true; }  // hidapi keeps no IN data of its own

protected:
    int ReadFor(uint8_t* target, size_t size, unsigned timeoutMs) override;
    // hidraw writes block until the device takes the report, up to the
    // kernel's own 5 s; they run on the writer's thread, so that a stalled
    // device gives the short write after timeoutMs that the connection expects.
    int WriteFor(const uint8_t* data, size_t size, unsigned timeoutMs) override;

private:
    int FailureCode(const char* operation);

    HidapiCalls calls_;
    std::string path_;
    BoundedWriter writer_;
};

}  // namespace Connection
