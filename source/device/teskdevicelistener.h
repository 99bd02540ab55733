#pragma once

#include "device/teskdevice.h"

// Receives the live data of a device (background measurement, energy
// calibration). Registers itself on construction and unregisters on
// destruction while still attached; a listener that the device removed (or
// that was told OnDeviceClosed) is detached. All calls come on the GUI thread.
class TeskDevice::Listener : private noncopyable {
public:
    explicit Listener(TeskDevice* device);
    virtual ~Listener();

    // The device is being destroyed; afterwards the listener is detached
    // (GetDevice() returns nullptr).
    virtual void OnDeviceClosed() = 0;
    // One decoded live-data record (a Vemo::ActualData for a Vemo::Box).
    virtual void OnUpdate(const ActualData& record, TeskDevice& device) = 0;

    TeskDevice* GetDevice() const { return device_; }

private:
    friend class TeskDevice;
    TeskDevice* device_;
};
