#include "firmwareupdate/updatedevices.h"

#include <stdexcept>
#include <wx/translation.h>

#include "connect/usbhidconn.h"
#include "connect/winusbconn.h"
#include "util/wruntimeerror.h"

namespace {

constexpr uint16_t kVendor = 0x3A71;
constexpr uint16_t kAnyProduct = 0;

enum class Interface { Bulk, HID };

struct UpdateIdentity {
    uint16_t vendorId;
    uint16_t productId;  // 0: any product of the vendor
    Interface interface;
};

// In the order the device list shows them. Only the HID rows are bootloaders.
constexpr UpdateIdentity kIdentities[] = {
    {kVendor, kAnyProduct, Interface::Bulk},
    {kVendor, 0x0007, Interface::HID},
    {0x04D8, 0xE3A9, Interface::HID},
};

bool IsBootloader(const UpdateIdentity& id) {
    return id.interface == Interface::HID;
}

}  // namespace

std::vector<USBDeviceInfo> FindUpdateDevices() {
    std::vector<USBDeviceInfo> all;
    for (const UpdateIdentity& id : kIdentities) {
        const std::vector<USBDeviceInfo> found =
            id.interface == Interface::HID ? Connection::USBHIDConn::Enumerate(id.vendorId, id.productId)
                                           : Connection::WinUSBConn::Enumerate(id.vendorId, id.productId);
        all.insert(all.end(), found.begin(), found.end());
    }
    return all;
}

// A bootloader identity is HID whatever the bulk row would say about its vendor.
std::unique_ptr<Connection::Conn> OpenUpdateDevice(const USBDeviceInfo& entry) {
    for (const UpdateIdentity& id : kIdentities)
        if (IsBootloader(id) && entry.vendorId == id.vendorId && entry.productId == id.productId)
            return std::make_unique<Connection::USBHIDConn>(entry.devicePath);
    if (entry.vendorId == kVendor)
        return std::make_unique<Connection::WinUSBConn>(entry.devicePath);
    throw wruntime_error(_("No bootloader device found!"));
}

std::unique_ptr<Connection::Conn> OpenBootloader() {
    for (const UpdateIdentity& id : kIdentities) {
        if (!IsBootloader(id))
            continue;
        try {
            return std::make_unique<Connection::USBHIDConn>(id.vendorId, id.productId);
        } catch (const std::exception&) {
            // the next identity, or the failure below
        }
    }
    throw std::runtime_error("No bootloader device found!");
}
