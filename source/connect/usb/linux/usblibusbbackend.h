#pragma once

#include <cstdint>
#include <vector>

#include "connect/usbbackend.h"

namespace Connection {

// What the listing reads of one device through libusb: where it is plugged
// in and its ids.
struct LibusbDeviceFacts {
    unsigned bus = 0;
    std::vector<unsigned> ports;  // from the root hub's port down; at most 7 hub tiers
    uint16_t vendorId = 0;
    uint16_t productId = 0;
};

// "usb:<bus>-<port chain>:vid_xxxx&pid_xxxx": decimal bus and ports joined
// by ".", ids in four lower-case hex digits.
wxString LibusbDevicePath(const LibusbDeviceFacts& device);
// The list entries of the devices, in their order.
std::vector<USBListEntry> LibusbListEntries(const std::vector<LibusbDeviceFacts>& devices);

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
