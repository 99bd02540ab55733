/*
 * Wraps one hidapi device handle in the synchronous device interface. Reads go straight to hidapi
 * with a time limit. Writes go through a BoundedWriter, so they end by the caller's limit even
 * when hidraw blocks longer. Failures become USB codes by checking the device node and hidapi's
 * error text, and string requests are answered from hidapi's product and serial strings.
 */
#include "connect/usb/linux/usbhidapidevice.h"

#include <algorithm>
#include <climits>
#include <hidapi/hidapi.h>
#include <memory>
#include <unistd.h>

#include "connect/usbdescriptor.h"
#include "connect/usberror.h"
#include "util/log.h"

namespace Connection {

namespace {
// Characters hidapi may fill; the text buffer has one more, left zero so the string always ends.
constexpr size_t kMaxStringChars = 127;
}  // namespace

HidapiCalls HidapiCallsFor(hid_device_* device) {
    const std::shared_ptr<hid_device_> handle(device, hid_close);
    HidapiCalls calls;
    calls.read = [handle](uint8_t* data, size_t length, int timeoutMs) {
        return hid_read_timeout(handle.get(), data, length, timeoutMs);
    };
    calls.write = [handle](const uint8_t* data, size_t size) { return hid_write(handle.get(), data, size); };
    calls.error = [handle] {
        const wchar_t* text = hid_error(handle.get());
        return text ? wxString(text) : wxString();
    };
    calls.productString = [handle](wchar_t* text, size_t max) {
        return hid_get_product_string(handle.get(), text, max);
    };
    calls.serialString = [handle](wchar_t* text, size_t max) {
        return hid_get_serial_number_string(handle.get(), text, max);
    };
    return calls;
}

USBHidapiDevice::USBHidapiDevice(hid_device_* device, const std::string& path)
    : USBHidapiDevice(HidapiCallsFor(device), path) {}

USBHidapiDevice::USBHidapiDevice(HidapiCalls calls, const std::string& path)
    : calls_(std::move(calls)), path_(path), writer_(calls_.write) {}

USBHidapiDevice::~USBHidapiDevice() = default;

// An unplugged device's hidraw node goes away, and hidapi calls a failed poll
// a disconnect; everything else is an I/O error.
int USBHidapiDevice::FailureCode(const char* operation) {
    const wxString reason = calls_.error();
    VEMO_LOG("connect", "Connection::USBHidapiDevice::FailureCode")("hidapi %s failed on %s: %s", operation, path_,
                                                                   reason);
    // A missing node decides first; otherwise hidapi's message does, e.g. "No such device" gives
    // kUSBErrorNoDevice.
    const bool gone = access(path_.c_str(), F_OK) != 0 || reason.Contains("disconnected") ||
                      reason.Contains("No such device");
    return gone ? kUSBErrorNoDevice : kUSBErrorIO;
}

int USBHidapiDevice::ReadFor(uint8_t* target, size_t size, unsigned timeoutMs) {
    // At least two bytes are needed: one for the report id and one for data.
    if (size < 2)
        return kUSBErrorIO;
    // Data goes past target[0]; timeouts beyond INT_MAX are clamped to hidapi's int.
    const int n = calls_.read(target + 1, size - 1, static_cast<int>(std::min<unsigned>(timeoutMs, INT_MAX)));
    if (n < 0)
        return FailureCode("read");
    // No report within the time gives 0, with target left untouched.
    if (n == 0)
        return 0;
    target[0] = 0;  // the report id hidraw leaves out
    // Example: 64 data bytes read give a return of 65, the whole report.
    return n + 1;
}

int USBHidapiDevice::WriteFor(const uint8_t* data, size_t size, unsigned timeoutMs) {
    const int n = writer_.Write(data, size, timeoutMs);
    // The writer's own timeout becomes the USB timeout code; other negative results are failures
    // of hid_write itself.
    if (n == BoundedWriter::kTimedOut)
        return kUSBErrorTimeout;
    return n < 0 ? FailureCode("write") : n;
}

int USBHidapiDevice::GetStringDescriptor(uint8_t index, uint16_t langId, uint8_t* buffer, size_t size,
                                         size_t* transferred) {
    *transferred = 0;
    // Index 0 asks for the language table, answered here with US English as the only language.
    if (index == 0)
        return USBDescriptor::CopyOut(USBDescriptor::FromLanguages({USBDescriptor::kLangEnglishUS}), buffer, size,
                                      transferred);
    // hidraw reads the strings in the device's first language; it has no other.
    (void)langId;
    wchar_t text[kMaxStringChars + 1] = {};
    // Indexes other than product and serial keep rc at -1 and so report a failure.
    int rc = -1;
    if (index == USBDescriptor::kProductIndex)
        rc = calls_.productString(text, kMaxStringChars);
    else if (index == USBDescriptor::kSerialIndex)
        rc = calls_.serialString(text, kMaxStringChars);
    if (rc != 0)
        return FailureCode("string request");
    // The text is packed as a string descriptor and copied out within size.
    return USBDescriptor::CopyOut(USBDescriptor::FromText(wxString(text)), buffer, size, transferred);
}

}  // namespace Connection
