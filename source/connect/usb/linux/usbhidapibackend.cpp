#include "connect/usb/linux/usbhidapibackend.h"

#include <cerrno>
#include <hidapi/hidapi.h>
#include <mutex>
#include <unistd.h>

#include "connect/usberror.h"
#include "connect/usb/linux/usbhidapidevice.h"

namespace Connection {

namespace {
// hid_init is not thread-safe and is needed once per process.
bool InitOnce() {
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = hid_init() == 0; });
    return ok;
}
}  // namespace

USBHidapiBackend::USBHidapiBackend() : ready_(InitOnce()) {}

int USBHidapiBackend::List(std::vector<USBListEntry>* devices) {
    if (!ready_)
        return kUSBErrorIO;
    hid_device_info* all = hid_enumerate(0, 0);
    for (const hid_device_info* d = all; d; d = d->next)
        devices->push_back({d->vendor_id, d->product_id, wxString::FromUTF8(d->path)});
    hid_free_enumeration(all);
    return kUSBSuccess;
}

// hidapi reports only that an open failed; the node's own permissions tell a
// missing device from one this user may not open.
int USBHidapiBackend::Open(const wxString& path, std::unique_ptr<USBDevice>* device) {
    const std::string node = path.utf8_string();
    if (!ready_ || node.empty() || access(node.c_str(), F_OK) != 0)
        return kUSBErrorNotFound;
    if (access(node.c_str(), R_OK | W_OK) != 0)
        return (errno == EACCES || errno == EPERM) ? kUSBErrorAccess : kUSBErrorNotFound;
    hid_device* handle = hid_open_path(node.c_str());
    if (!handle)
        return kUSBErrorNotFound;
    *device = std::make_unique<USBHidapiDevice>(handle, node);
    return kUSBSuccess;
}

}  // namespace Connection
