/*
 * Carries a simulator device's requests over the tunnel session it was opened on. Each read and
 * write is one blocking exchange whose reply wait is the request's own time-out. A broken exchange
 * reports the device as gone. String descriptors are built from the product and serial strings
 * handed over at open.
 */
#include "connect/usb/linux/usbtunneldevice.h"

#include <algorithm>
#include <cstring>

#include "connect/usbdescriptor.h"
#include "connect/usberror.h"
#include "connect/usb/linux/usbtunnelmessage.h"

namespace Connection {

USBTunnelDevice::USBTunnelDevice(std::unique_ptr<USBTunnelSession> session, const wxString& product,
                                 const wxString& serial)
    : session_(std::move(session)), product_(product), serial_(serial) {}

USBTunnelDevice::~USBTunnelDevice() {
    // Tells the simulator the device is closed. The reply is not checked, and on a session already
    // closed nothing is sent.
    std::string reply;
    session_->Exchange('C', std::string(), 'c', &reply);
}

int USBTunnelDevice::GetStringDescriptor(uint8_t index, uint16_t langId, uint8_t* buffer, size_t size,
                                         size_t* transferred) {
    *transferred = 0;
    if (!session_->IsOpen())
        return kUSBErrorNoDevice;
    if (index == 0)
        return USBDescriptor::CopyOut(USBDescriptor::FromLanguages({USBDescriptor::kLangEnglishUS}), buffer, size,
                                      transferred);
    const wxString& text = index == USBDescriptor::kProductIndex ? product_ : serial_;
    // An empty string in the list is a string the device does not have; its
    // request fails as it would on the bus.
    if (langId != USBDescriptor::kLangEnglishUS || (index != USBDescriptor::kProductIndex && index != USBDescriptor::kSerialIndex) || text.empty())
        return kUSBErrorIO;
    return USBDescriptor::CopyOut(USBDescriptor::FromText(text), buffer, size, transferred);
}

int USBTunnelDevice::ReadFor(uint8_t* target, size_t size, unsigned timeoutMs) {
    std::string reply;
    // The request is a u32 wanted size and a u32 time-out. The reply is an i32 count followed by
    // that many bytes.
    const std::string request = USBTunnelWriter().U32(static_cast<uint32_t>(size)).U32(timeoutMs).Get();
    if (!session_->Exchange('R', request, 'r', &reply, timeoutMs))
        return kUSBErrorNoDevice;
    USBTunnelReader in(reply);
    const int32_t n = in.I32();
    // Zero (nothing came) and negative errors pass through as the simulator sent them, unless the
    // count itself was cut short.
    if (n <= 0)
        return in.Ok() ? n : kUSBErrorIO;
    const std::string bytes = in.Bytes(static_cast<size_t>(n));
    if (!in.Ok())
        return kUSBErrorIO;
    // A reply longer than the buffer is cut to size: 80 bytes into a 64-byte target stores 64.
    const size_t stored = std::min(size, bytes.size());
    std::memcpy(target, bytes.data(), stored);
    return static_cast<int>(stored);
}

int USBTunnelDevice::WriteFor(const uint8_t* data, size_t size, unsigned timeoutMs) {
    std::string reply;
    // The data follows the time-out with no length prefix and fills the rest of the payload. The
    // reply is a single i32 count or error.
    const std::string request = USBTunnelWriter().U32(timeoutMs).Bytes(data, size).Get();
    if (!session_->Exchange('W', request, 'w', &reply, timeoutMs))
        return kUSBErrorNoDevice;
    USBTunnelReader in(reply);
    const int32_t n = in.I32();
    return in.Ok() ? n : kUSBErrorIO;
}

}  // namespace Connection
