#include "connect/usbbackend.h"

#include <cstdlib>

#include "connect/usberror.h"
#include "connect/usb/linux/usbtunnelbackend.h"
#ifdef VEMO_HAVE_HIDAPI
#include "connect/usb/linux/usbhidapibackend.h"
#endif
#ifdef VEMO_HAVE_LIBUSB
#include "connect/usb/linux/usblibusbbackend.h"
#endif

namespace Connection {

namespace {

// Stands in for a USB library the build did not find: the device list cannot
// be had and nothing opens.
class UnavailableBackend : public USBBackend {
public:
    int List(std::vector<USBListEntry>*) override { return kUSBErrorIO; }
    int Open(const wxString&, std::unique_ptr<USBDevice>*) override { return kUSBErrorNotFound; }
};

}  // namespace

std::unique_ptr<USBBackend> CreateUSBBackend(USBKind kind) {
    const char* tunnel = std::getenv("VEMO_USB_SIM");
    if (tunnel && *tunnel)
        return std::make_unique<USBTunnelBackend>(tunnel, kind);
#ifdef VEMO_HAVE_HIDAPI
    if (kind == USBKind::HID)
        return std::make_unique<USBHidapiBackend>();
#endif
#ifdef VEMO_HAVE_LIBUSB
    if (kind == USBKind::Bulk)
        return std::make_unique<USBLibusbBackend>();
#endif
    return std::make_unique<UnavailableBackend>();
}

}  // namespace Connection
