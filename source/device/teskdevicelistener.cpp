/*
 * Adds a listener to its device when built and removes it when destroyed, unless it has been
 * detached.
 */
#include "device/teskdevicelistener.h"

TeskDevice::Listener::Listener(TeskDevice* device) : device_(device) {
    if (device_)
        device_->AddListener(this);
}

TeskDevice::Listener::~Listener() {
    if (device_)
        device_->RemoveListener(this);
}
