#pragma once

#include <memory>
#include <string>

#include "connect/boundedwriter.h"
#include "connect/usbsyncdevice.h"

struct hid_device_;

namespace Connection {

// One HID device opened through hidapi (hidraw). hidraw hands over the 64
// data bytes of a report without the report id 0, and takes reports with it;
// this class adds the id on reads so that whole 65-byte reports cross the
// backend interface in both directions.
class USBHidapiDevice : public USBSyncDevice {
public:
    USBHidapiDevice(hid_device_* device, const std::string& path);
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

    // Shared with the writer's thread: closed when both are done with it.
    std::shared_ptr<hid_device_> device_;
    std::string path_;
    BoundedWriter writer_;
};

}  // namespace Connection
