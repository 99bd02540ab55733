/*
 * Routes firmware output into the attached device's IN queue, dropping it while none is attached.
 */
#include "usblink.h"

#include "usbdevice.h"

void UsbLink::Attach(UsbDevice* device) {
    std::lock_guard<std::mutex> lock(mutex_);
    device_ = device;
}

void UsbLink::WriteRaw(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (device_)
        device_->PushIn(bytes);
}
