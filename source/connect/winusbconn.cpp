#include "connect/winusbconn.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <wx/translation.h>

#include "connect/usbdescriptor.h"
#include "connect/usberror.h"
#include "util/log.h"

namespace Connection {

namespace {
constexpr int kBulkReadWaitMs = 10;
constexpr int kBulkCancelWaitMs = 1000;
constexpr size_t kLanguageBytes = 22;
constexpr size_t kBulkStringBytes = 162;
// The conversion's limit where the ids were first read: a 32-bit unsigned long.
constexpr uint64_t kConversionMax = 0xFFFFFFFFu;

struct HexRun {
    size_t digits = 0;
    uint64_t value = 0;
    bool overflow = false;
};

// The hexadecimal digits that follow the first marker in text.
HexRun ReadHexAfter(const wxString& text, const wxString& marker, bool* found) {
    HexRun run;
    const size_t at = text.find(marker);
    *found = at != wxString::npos;
    if (!*found)
        return run;
    for (size_t i = at + marker.length(); i < text.length(); ++i) {
        const int c = static_cast<int>(text[i].GetValue());
        if (c > 0x7F || !isxdigit(c))
            break;
        run.value = run.value * 16 + static_cast<uint64_t>(isdigit(c) ? c - '0' : (tolower(c) - 'a' + 10));
        if (run.value > kConversionMax) {
            run.overflow = true;
            run.value = kConversionMax + 1;
        }
        ++run.digits;
    }
    return run;
}

uint16_t AsId(const HexRun& run) {
    return run.value >= 1 && run.value <= 0xFFFF ? static_cast<uint16_t>(run.value) : 0;
}

// The path constructor's reading: a marker without digits, or digits beyond
// the conversion's range, are errors of the conversion itself.
uint16_t IdFromPath(const wxString& path, const char* marker) {
    bool found = false;
    const HexRun run = ReadHexAfter(path, marker, &found);
    if (!found)
        return 0;
    if (run.digits == 0)
        throw std::invalid_argument("invalid stoul argument");
    if (run.overflow)
        throw std::out_of_range("stoul argument out of range");
    return AsId(run);
}

// The enumeration's reading of the product id from a hardware ID.
uint16_t ProductIdOf(const wxString& hardwareId) {
    bool found = false;
    return AsId(ReadHexAfter(hardwareId, "pid_", &found));
}

// English (US) when the device offers it, else its first language; English
// (US) also when the device gives no language list.
uint16_t ChooseLanguage(USBDevice& device) {
    uint8_t buffer[kLanguageBytes];
    size_t n = 0;
    if (device.GetStringDescriptor(0, 0, buffer, sizeof(buffer), &n) != kUSBSuccess)
        return USBDescriptor::kLangEnglishUS;
    const std::vector<uint16_t> languages = USBDescriptor::ToLanguages(buffer, n);
    if (languages.empty())
        return USBDescriptor::kLangEnglishUS;
    for (uint16_t id : languages)
        if (id == USBDescriptor::kLangEnglishUS)
            return id;
    return languages.front();
}

wxString ReadString(USBDevice& device, uint8_t index, uint16_t langId) {
    uint8_t buffer[kBulkStringBytes];
    size_t n = 0;
    const int rc = device.GetStringDescriptor(index, langId, buffer, sizeof(buffer), &n);
    if (rc != kUSBSuccess) {
        VEMO_LOG("connect", "Connection::WinUSBConn::Enumerate")(
            "Error getting USB string descriptor #%d for language ID x%X (error %d)", index, langId, rc);
        return wxString();
    }
    return USBDescriptor::ToText(buffer, n);
}
}  // namespace

std::vector<USBDeviceInfo> WinUSBConn::Enumerate(uint16_t vendorId, uint16_t productId) {
    return Enumerate(vendorId, productId, *CreateUSBBackend(USBKind::Bulk));
}

// The ids are matched in the device's hardware ID (on this platform its path);
// a device that cannot be opened is skipped.
std::vector<USBDeviceInfo> WinUSBConn::Enumerate(uint16_t vendorId, uint16_t productId, USBBackend& backend) {
    std::vector<USBListEntry> devices;
    if (backend.List(&devices) != kUSBSuccess) {
        VEMO_LOG("connect", "Connection::WinUSBConn::Enumerate")(
            "WinUSB open error: Unable to get WinUSB class information from OS");
        throw OpenError(_("Error opening WinUSB connection"));
    }
    const wxString pattern = productId != 0 ? wxString::Format("vid_%04x&pid_%04x", vendorId, productId)
                                            : wxString::Format("vid_%04x&pid_", vendorId);
    std::vector<USBDeviceInfo> found;
    for (const USBListEntry& d : devices) {
        const wxString hardwareId = d.path.Lower();
        std::unique_ptr<USBDevice> device;
        if (!hardwareId.Contains(pattern) || backend.Open(d.path, &device) != kUSBSuccess)
            continue;
        const uint16_t langId = ChooseLanguage(*device);
        found.push_back({vendorId, ProductIdOf(hardwareId), ReadString(*device, USBDescriptor::kProductIndex, langId),
                         ReadString(*device, USBDescriptor::kSerialIndex, langId), d.path});
    }
    return found;
}

WinUSBConn::WinUSBConn(uint16_t vendorId, uint16_t productId)
    : WinUSBConn(vendorId, productId, *CreateUSBBackend(USBKind::Bulk)) {}

WinUSBConn::WinUSBConn(uint16_t vendorId, uint16_t productId, USBBackend& backend) {
    SetName(vendorId, productId);
    const std::vector<USBDeviceInfo> found = Enumerate(vendorId, productId, backend);
    if (found.empty()) {
        VEMO_LOG("connect", "Connection::WinUSBConn::WinUSBConn")(
            "WinUSB open error: device not found at VID=%04X/PID=%04X", vendorId, productId);
        throw OpenError(_("USB Device not found"));
    }
    OpenPath(found.front().devicePath, backend);
}

WinUSBConn::WinUSBConn(const wxString& path) : WinUSBConn(path, *CreateUSBBackend(USBKind::Bulk)) {}

WinUSBConn::WinUSBConn(const wxString& path, USBBackend& backend) {
    SetName(IdFromPath(path, "vid_"), IdFromPath(path, "pid_"));
    OpenPath(path, backend);
}

WinUSBConn::~WinUSBConn() {
    if (readPending_) {
        device_->CancelRead();
        device_->WaitRead(kBulkCancelWaitMs);
    }
    device_.reset();
}

void WinUSBConn::SetName(uint16_t vendorId, uint16_t productId) {
    name_ = wxString::Format("USB VID=%04X PID=%04X", vendorId, productId);
}

void WinUSBConn::OpenPath(const wxString& path, USBBackend& backend) {
    const int rc = backend.Open(path, &device_);
    if (rc == kUSBErrorAccess) {
        VEMO_LOG("connect", "Connection::WinUSBConn::OpenPath")("WinUSB open error: device found, but access denied");
        throw OpenError(
            _("USB Device found, but access is denied.\n\nThe device might be in use by other applications."));
    }
    if (rc != kUSBSuccess) {
        VEMO_LOG("connect", "Connection::WinUSBConn::OpenPath")("WinUSB open error: device not found at %s", path);
        throw OpenError(_("USB Device not found"));
    }
}

bool WinUSBConn::InputReady() {
    return pos_ < fill_;
}

int WinUSBConn::DoRead(char* byte) {
    if (pos_ < fill_)
        return Deliver(byte);
    const bool startedNow = !readPending_;
    if (startedNow) {
        pos_ = fill_ = 0;
        const int rc = device_->StartRead(buffer_, kBufferSize);
        readPending_ = rc == kUSBPending || rc == kUSBSuccess;
        ThrowOnUSBError(rc, true);
    }
    if (!Fetch(startedNow ? 0 : kBulkReadWaitMs))
        return 0;
    return Deliver(byte);
}

// Waits for the pending read; true when it completed and filled the buffer.
bool WinUSBConn::Fetch(int waitMs) {
    switch (device_->WaitRead(waitMs)) {
        case USBWait::TimedOut:
            return false;
        case USBWait::Completed: {
            size_t n = 0;
            const int rc = device_->ReadResult(&n);
            readPending_ = false;
            ThrowOnUSBError(rc, false);
            fill_ = static_cast<int32_t>(std::min<size_t>(n, kBufferSize));
            pos_ = 0;
            return true;
        }
        case USBWait::Failed:
            break;
    }
    device_->CancelRead();
    VEMO_LOG("connect", "Connection::WinUSBConn::DoRead")("WinUSB read error");
    throw Exception(wxString::Format(_("Connection read error on %s"), name_));
}

// Zero bytes in a transfer are padding, not data.
int WinUSBConn::Deliver(char* byte) {
    while (pos_ < fill_) {
        const char c = static_cast<char>(buffer_[pos_++]);
        if (c != 0) {
            *byte = c;
            return 1;
        }
    }
    return 0;
}

// One transfer, bounded by the endpoint's 2000 ms limit: a device that does
// not take it in time gives "USB IO error" with the time-out code. The wait
// has a limit of its own, a second beyond the endpoint's, for a driver that
// does not keep it; the transfer then ends as timed out all the same.
int WinUSBConn::DoWrite(const void* data, size_t length) {
    if (length == 0)
        return 0;
    int rc = device_->StartWrite(static_cast<const uint8_t*>(data), length, kWriteLimitMs);
    ThrowOnUSBError(rc, true);
    const USBWait wait = rc == kUSBPending ? device_->WaitWrite(static_cast<int>(kWriteLimitMs) + kBulkCancelWaitMs) : USBWait::Completed;
    if (wait != USBWait::Completed) {
        device_->CancelWrite();
        device_->WaitWrite(kBulkCancelWaitMs);
        size_t ignored = 0;
        device_->WriteResult(&ignored);
        ThrowOnUSBError(wait == USBWait::TimedOut ? kUSBErrorTimeout : kUSBErrorIO, false);
    }
    size_t n = 0;
    rc = device_->WriteResult(&n);
    ThrowOnUSBError(rc, true);
    return static_cast<int>(n);
}

void WinUSBConn::DiscardInput() {
    pos_ = fill_;
    if (!device_->FlushIn())
        wxLogDebug("WinUsb_FlushPipe failed!");
    char ignored;
    DoRead(&ignored);
}

}  // namespace Connection
