#pragma once

#include <mutex>

#include "hostlink.h"

class UsbDevice;

// The firmware's side of a USB device: its output goes into the device's IN
// queue. Detached when the device object goes away, so that a late live-data
// line cannot reach a destroyed device.
class UsbLink : public HostLink {
public:
    UsbLink(const std::string& name, Faults& faults, bool crlf, bool verbose)
        : HostLink(name, faults, crlf, verbose) {}
    void Attach(UsbDevice* device);

protected:
    void WriteRaw(const std::string& bytes) override;
    void DoClose() override {}

private:
    std::mutex mutex_;
    UsbDevice* device_ = nullptr;
};
