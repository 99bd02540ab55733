/*
 * Lists and opens one kind of simulator device over the tunnel. Each call first fetches the whole
 * device list with an 'L' request. List keeps only the entries of its own kind. Open takes the
 * product and serial strings from the list, then sends 'O' with the path on that same session,
 * which the new device takes over.
 */
#include "connect/usb/linux/usbtunnelbackend.h"

#include "connect/usberror.h"
#include "connect/usb/linux/usbtunneldevice.h"
#include "connect/usb/linux/usbtunnelmessage.h"

namespace Connection {

USBTunnelBackend::USBTunnelBackend(const std::string& socketPath, USBKind kind)
    : socketPath_(socketPath), kind_(kind == USBKind::HID ? 'H' : 'B') {}

bool USBTunnelBackend::ListAll(USBTunnelSession& session, std::vector<Listed>* devices) const {
    std::string reply;
    return session.Exchange('L', std::string(), 'l', &reply) && DecodeList(reply, devices);
}

bool USBTunnelBackend::DecodeList(const std::string& reply, std::vector<Listed>* devices) {
    USBTunnelReader in(reply);
    // Each entry holds a kind byte, the vendor and product ids as u16, then the path, product and
    // serial strings. The loop stops once the reader runs short.
    const uint16_t count = in.U16();
    for (uint16_t i = 0; i < count && in.Ok(); ++i) {
        Listed d;
        d.kind = static_cast<char>(in.U8());
        d.entry.vendorId = in.U16();
        d.entry.productId = in.U16();
        d.entry.path = wxString::FromUTF8(in.Str());
        d.product = wxString::FromUTF8(in.Str());
        d.serial = wxString::FromUTF8(in.Str());
        devices->push_back(d);
    }
    return in.Ok();
}

int USBTunnelBackend::List(std::vector<USBListEntry>* devices) {
    // A fresh session, closed again when List returns.
    USBTunnelSession session(socketPath_);
    std::vector<Listed> all;
    if (!ListAll(session, &all))
        return kUSBErrorIO;
    for (const Listed& d : all)
        if (d.kind == kind_)
            devices->push_back(d.entry);
    return kUSBSuccess;
}

// The strings come from the list, which the tunnel has instead of descriptor
// requests. A path listed under the other kind does not open as this kind.
int USBTunnelBackend::Open(const wxString& path, std::unique_ptr<USBDevice>* device) {
    auto session = std::make_unique<USBTunnelSession>(socketPath_);
    std::vector<Listed> all;
    if (!ListAll(*session, &all))
        return kUSBErrorNotFound;
    wxString product, serial;
    for (const Listed& d : all) {
        if (d.entry.path != path)
            continue;
        // A matching path of the wrong kind ends the open before any 'O' request goes out.
        if (d.kind != kind_)
            return kUSBErrorNotFound;
        product = d.product;
        serial = d.serial;
    }
    std::string reply;
    if (!session->Exchange('O', USBTunnelWriter().Str(path.utf8_string()).Get(), 'o', &reply))
        return kUSBErrorNotFound;
    USBTunnelReader in(reply);
    const int32_t status = in.I32();
    if (!in.Ok())
        return kUSBErrorIO;
    // A negative status passes through as the error code, and any positive status becomes
    // kUSBErrorIO.
    if (status != 0)
        return status < 0 ? status : kUSBErrorIO;
    *device = std::make_unique<USBTunnelDevice>(std::move(session), product, serial);
    return kUSBSuccess;
}

}  // namespace Connection
