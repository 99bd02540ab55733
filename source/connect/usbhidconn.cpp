#include "connect/usbhidconn.h"

#include <algorithm>
#include <cstring>
#include <wx/translation.h>

#include "connect/usbdescriptor.h"
#include "connect/usberror.h"
#include "util/log.h"

namespace Connection {

namespace {
constexpr int kHidReadWaitMs = 10;
constexpr int kHidWriteWaitMs = 100;
constexpr int kHidCancelWaitMs = 1000;
// The system's HID string requests fill a 32-byte buffer: 16 UTF-16 units.
constexpr size_t kHidStringBytes = 32;

wxString ReadString(USBDevice& device, uint8_t index) {
    uint8_t buffer[2 + kHidStringBytes];
    size_t n = 0;
    if (device.GetStringDescriptor(index, USBDescriptor::kLangEnglishUS, buffer, sizeof(buffer), &n) != kUSBSuccess)
        return _("n.a.");
    return USBDescriptor::ToText(buffer, n, kHidStringBytes / 2);
}

bool Matches(const USBListEntry& d, uint16_t vendorId, uint16_t productId) {
    return d.vendorId == vendorId && (productId == 0 || d.productId == productId);
}
}  // namespace

std::vector<USBDeviceInfo> USBHIDConn::Enumerate(uint16_t vendorId, uint16_t productId) {
    return Enumerate(vendorId, productId, *CreateUSBBackend(USBKind::HID));
}

// A device another program holds cannot be opened and is not listed; the
// search ends at the first device that matches.
std::vector<USBDeviceInfo> USBHIDConn::Enumerate(uint16_t vendorId, uint16_t productId, USBBackend& backend) {
    std::vector<USBListEntry> devices;
    if (backend.List(&devices) != kUSBSuccess) {
        VEMO_LOG("connect", "Connection::USBHIDConn::Enumerate")(
            "USB open error: Unable to get USB class information from OS");
        throw OpenError(_("Error opening USB connection"));
    }
    std::vector<USBDeviceInfo> found;
    for (const USBListEntry& d : devices) {
        std::unique_ptr<USBDevice> device;
        if (!Matches(d, vendorId, productId) || backend.Open(d.path, &device) != kUSBSuccess)
            continue;
        found.push_back({d.vendorId, d.productId, ReadString(*device, USBDescriptor::kProductIndex),
                         ReadString(*device, USBDescriptor::kSerialIndex), d.path});
        break;
    }
    return found;
}

USBHIDConn::USBHIDConn(const wxString& path) : USBHIDConn(path, *CreateUSBBackend(USBKind::HID)) {}

USBHIDConn::USBHIDConn(const wxString& path, USBBackend& backend) {
    name_ = path;
    OpenPath(path, backend);
}

USBHIDConn::USBHIDConn(uint16_t vendorId, uint16_t productId)
    : USBHIDConn(vendorId, productId, *CreateUSBBackend(USBKind::HID)) {}

// Named by the device path it opens, so that the messages that show the
// connection's name say which device failed.
USBHIDConn::USBHIDConn(uint16_t vendorId, uint16_t productId, USBBackend& backend) {
    const std::vector<USBDeviceInfo> found = Enumerate(vendorId, productId, backend);
    if (found.empty()) {
        VEMO_LOG("connect", "Connection::USBHIDConn::USBHIDConn")(
            "USBHID open error: device not found (VID=%04X, PID=%04X)", vendorId, productId);
        throw OpenError(_("USB Device not found"));
    }
    name_ = found.front().devicePath;
    OpenPath(found.front().devicePath, backend);
}

USBHIDConn::~USBHIDConn() {
    if (readPending_) {
        device_->CancelRead();
        device_->WaitRead(kHidCancelWaitMs);
    }
    device_.reset();
}

void USBHIDConn::OpenPath(const wxString& path, USBBackend& backend) {
    const int rc = backend.Open(path, &device_);
    if (rc == kUSBErrorAccess) {
        VEMO_LOG("connect", "Connection::USBHIDConn::OpenPath")("USBHID open error: device found, nut access denied");
        throw OpenError(
            _("USBHID device found, but access is denied.\n\nThe device might be in use by other applications."));
    }
    if (rc != kUSBSuccess) {
        VEMO_LOG("connect", "Connection::USBHIDConn::OpenPath")("USBHID open error: device not found at %s", path);
        throw OpenError(_("USB Device not found"));
    }
    position_ = kPayloadSize;
    StartRead();
}

void USBHIDConn::StartRead() {
    const int rc = device_->StartRead(readReport_, kReportSize);
    readPending_ = rc == kUSBPending || rc == kUSBSuccess;
    ThrowOnUSBError(rc, true);
}

bool USBHIDConn::InputReady() {
    return position_ < kPayloadSize;
}

int USBHIDConn::DoRead(char* byte) {
    if (position_ < kPayloadSize)
        return Deliver(byte);
    if (!readPending_)
        StartRead();  // the last read failed; the device says whether it is still there
    switch (device_->WaitRead(kHidReadWaitMs)) {
        case USBWait::TimedOut:
            return 0;
        case USBWait::Completed:
            return TakeReport(byte);
        case USBWait::Failed:
            break;
    }
    device_->CancelRead();
    VEMO_LOG("connect", "Connection::USBHIDConn::DoRead")("USBHID read error");
    throw Exception(wxString::Format(_("Connection read error on %s"), name_));
}

// A report of the wrong size is dropped and reading goes on, so that one bad
// transfer does not silence the connection for good.
int USBHIDConn::TakeReport(char* byte) {
    size_t n = 0;
    const int rc = device_->ReadResult(&n);
    readPending_ = false;
    ThrowOnUSBError(rc, false);
    if (n != kReportSize) {
        StartRead();
        return 0;
    }
    std::memcpy(data_, readReport_ + 1, kPayloadSize);
    position_ = 0;
    StartRead();
    if (data_[0] == 0) {
        position_ = kPayloadSize;
        return 0;
    }
    return Deliver(byte);
}

int USBHIDConn::Deliver(char* byte) {
    *byte = data_[position_++];
    if (position_ < kPayloadSize && data_[position_] == 0)
        position_ = kPayloadSize;
    return 1;
}

// Returns the bytes of all reports the device took, also when a later report
// fails: Send must not send the taken ones again.
int USBHIDConn::DoWrite(const void* data, size_t length) {
    const char* p = static_cast<const char*>(data);
    size_t count = 0;
    while (count < length) {
        const int chunk = static_cast<int>(std::min<size_t>(kPayloadSize, length - count));
        if (!WriteReport(p + count, chunk))
            break;
        count += static_cast<size_t>(chunk);
    }
    return static_cast<int>(count);
}

bool USBHIDConn::WriteReport(const char* data, int count) {
    uint8_t report[kReportSize] = {};
    std::memcpy(report + 1, data, static_cast<size_t>(count));
    int rc = device_->StartWrite(report, kReportSize, 0);
    if (rc != kUSBSuccess) {
        ThrowOnUSBError(rc, true);
        const USBWait wait = device_->WaitWrite(kHidWriteWaitMs);
        if (wait != USBWait::Completed) {
            // The request is ended before anything else happens on the
            // device, and a report the device took just before the cancel
            // counts as sent, so that Send does not send it twice.
            device_->CancelWrite();
            if (wait == USBWait::TimedOut)
                return CancelledReportWasTaken();
            VEMO_LOG("connect", "Connection::USBHIDConn::DoWrite")("USBHID send error");
            throw Exception(wxString::Format(_("Connection send error on %s"), name_));
        }
    }
    size_t n = 0;
    rc = device_->WriteResult(&n);
    ThrowOnUSBError(rc, false);
    return n == kReportSize;
}

bool USBHIDConn::CancelledReportWasTaken() {
    if (device_->WaitWrite(kHidCancelWaitMs) != USBWait::Completed)
        return false;
    size_t n = 0;
    const int rc = device_->WriteResult(&n);
    if (rc == kUSBErrorInterrupted || rc == kUSBErrorTimeout)
        return false;
    ThrowOnUSBError(rc, false);
    return n == kReportSize;
}

void USBHIDConn::DiscardInput() {
    position_ = kPayloadSize;
    char ignored;
    DoRead(&ignored);
}

}  // namespace Connection
