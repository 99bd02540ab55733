/*
 * Lists and opens vendor bulk devices through libusb. Each call builds a fresh context and device
 * list in a DeviceList, reads every device's bus, port chain and ids, and turns them into a path
 * string. Open takes the device whose path matches, opens it, claims the bulk interface and hands
 * context and handle to the device object, while the list itself is freed when DeviceList ends.
 * Failures are logged and mapped to the backend's access or not-found codes.
 */
#include "connect/usb/linux/usblibusbbackend.h"

#include <algorithm>

#include <libusb.h>

#include "connect/usberror.h"
#include "connect/usb/linux/usblibusbdevice.h"
#include "util/log.h"

namespace Connection {

namespace {

constexpr int kMaxPorts = 7;  // the USB limit of hub tiers

// A libusb context with its device list, released together.
class DeviceList {
public:
    // On a failed init the code is kept and the context stays null, so Count is 0 and the
    // destructor does nothing.
    DeviceList() {
        code_ = libusb_init(&context_);
        if (code_ != 0) {
            context_ = nullptr;
            return;
        }
        const ssize_t n = libusb_get_device_list(context_, &list_);
        // A negative count is libusb's error code; Code then reports it and the list is empty.
        code_ = n < 0 ? static_cast<int>(n) : 0;
        count_ = n < 0 ? 0 : static_cast<size_t>(n);
    }
    ~DeviceList() {
        // The 1 also drops the list's reference on each device.
        if (list_)
            libusb_free_device_list(list_, 1);
        // Null once ReleaseContext has handed the context to an opened device, whose destructor
        // then ends it.
        if (context_)
            libusb_exit(context_);
    }
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;

    int Code() const { return code_; }
    size_t Count() const { return count_; }
    // No bounds check: i must be below Count().
    libusb_device* At(size_t i) const { return list_[i]; }
    // Hands the context to a device object; the list is still freed here.
    libusb_context* ReleaseContext() {
        libusb_context* c = context_;
        context_ = nullptr;
        return c;
    }

private:
    libusb_context* context_ = nullptr;
    libusb_device** list_ = nullptr;
    size_t count_ = 0;
    int code_ = 0;
};

// A device whose descriptor cannot be read gives false and is left out by both List and Open.
bool ReadFacts(libusb_device* device, LibusbDeviceFacts* facts) {
    libusb_device_descriptor d{};
    if (libusb_get_device_descriptor(device, &d) != 0)
        return false;
    uint8_t ports[kMaxPorts];
    // The number of ports filled, or a negative error; the max then leaves the chain empty.
    const int depth = libusb_get_port_numbers(device, ports, kMaxPorts);
    facts->bus = libusb_get_bus_number(device);
    facts->ports.assign(ports, ports + std::max(depth, 0));
    facts->vendorId = d.idVendor;
    facts->productId = d.idProduct;
    return true;
}

void LogFailure(const char* what, int code) {
    VEMO_LOG("connect", "Connection::USBLibusbBackend")("libusb %s failed: %s", what, libusb_error_name(code));
}

// Another program that has claimed the interface holds the device the way an
// exclusive open does on other systems.
int ClaimInterface(libusb_device_handle* handle) {
    // Lets libusb detach a kernel driver bound to the interface while it is claimed.
    libusb_set_auto_detach_kernel_driver(handle, 1);
    const int rc = libusb_claim_interface(handle, kBulkInterface);
    if (rc == 0)
        return kUSBSuccess;
    LogFailure("claim of interface 0", rc);
    // A busy or denied claim counts as not permitted; anything else as not found.
    return rc == LIBUSB_ERROR_BUSY || rc == LIBUSB_ERROR_ACCESS ? kUSBErrorAccess : kUSBErrorNotFound;
}

}  // namespace

wxString LibusbDevicePath(const LibusbDeviceFacts& device) {
    wxString chain;
    for (size_t i = 0; i < device.ports.size(); ++i)
        chain += wxString::Format(i ? ".%u" : "%u", device.ports[i]);
    return wxString::Format("usb:%u-%s:vid_%04x&pid_%04x", device.bus, chain, device.vendorId, device.productId);
}

std::vector<USBListEntry> LibusbListEntries(const std::vector<LibusbDeviceFacts>& devices) {
    std::vector<USBListEntry> entries;
    for (const LibusbDeviceFacts& device : devices) {
        USBListEntry entry;
        entry.vendorId = device.vendorId;
        entry.productId = device.productId;
        entry.path = LibusbDevicePath(device);
        entries.push_back(entry);
    }
    return entries;
}

int USBLibusbBackend::List(std::vector<USBListEntry>* devices) {
    DeviceList list;
    if (list.Code() != 0) {
        LogFailure("device list", list.Code());
        // libusb's error number itself is returned, as the Linux backends use libusb's numbers as
        // their codes.
        return list.Code();
    }
    std::vector<LibusbDeviceFacts> facts;
    for (size_t i = 0; i < list.Count(); ++i) {
        LibusbDeviceFacts device;
        // Unreadable devices are skipped rather than failing the whole list.
        if (ReadFacts(list.At(i), &device))
            facts.push_back(device);
    }
    const std::vector<USBListEntry> entries = LibusbListEntries(facts);
    // Appended, so entries the caller already holds stay in front.
    devices->insert(devices->end(), entries.begin(), entries.end());
    return kUSBSuccess;
}

int USBLibusbBackend::Open(const wxString& path, std::unique_ptr<USBDevice>* device) {
    DeviceList list;
    if (list.Code() != 0) {
        LogFailure("device list", list.Code());
        // Unlike List, a list failure on open reads as not found.
        return kUSBErrorNotFound;
    }
    for (size_t i = 0; i < list.Count(); ++i) {
        LibusbDeviceFacts facts;
        // The first device whose path matches is taken; the path names bus, port chain and ids, so
        // a device moved to another port does not match.
        if (!ReadFacts(list.At(i), &facts) || LibusbDevicePath(facts) != path)
            continue;
        libusb_device_handle* handle = nullptr;
        const int rc = libusb_open(list.At(i), &handle);
        if (rc != 0) {
            LogFailure("open", rc);
            // Only an access denial is told apart; every other open failure reads as not found.
            return rc == LIBUSB_ERROR_ACCESS ? kUSBErrorAccess : kUSBErrorNotFound;
        }
        const int claimed = ClaimInterface(handle);
        if (claimed != kUSBSuccess) {
            // Only the handle is closed here; the context stays in the DeviceList and ends with
            // it.
            libusb_close(handle);
            return claimed;
        }
        *device = std::make_unique<USBLibusbDevice>(list.ReleaseContext(), handle);
        return kUSBSuccess;
    }
    return kUSBErrorNotFound;
}

}  // namespace Connection
