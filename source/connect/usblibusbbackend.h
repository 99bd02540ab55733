#pragma once

#include "connect/usbbackend.h"

namespace Connection {

// Vendor bulk devices through libusb-1.0. A device's path is
// "usb:<bus>-<port chain>:vid_xxxx&pid_xxxx" (for example
// "usb:1-1.4:vid_3a71&pid_000b"): it names the port, so it opens the same
// device again, and it carries the ids the way a hardware ID does.
class USBLibusbBackend : public USBBackend {
public:
    int List(std::vector<USBListEntry>* devices) override;
    int Open(const wxString& path, std::unique_ptr<USBDevice>* device) override;
};

}  // namespace Connection
