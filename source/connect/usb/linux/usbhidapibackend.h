#pragma once

#include "connect/usbbackend.h"

namespace Connection {

// HID devices through hidapi over hidraw. Paths are hidapi's (/dev/hidrawN).
class USBHidapiBackend : public USBBackend {
public:
    USBHidapiBackend();

    int List(std::vector<USBListEntry>* devices) override;
    int Open(const wxString& path, std::unique_ptr<USBDevice>* device) override;

private:
    bool ready_;
};

}  // namespace Connection
