/*
 * Stores and restores CommSettings through wxConfigBase under a key path and turns them into a
 * connection. On load, connType 1 means TCP and any other value means USB; only the chosen type's
 * keys are read or written.
 */
#include "connect/commsettings.h"

#include <wx/confbase.h>

#include "connect/socketconn.h"
#include "connect/winusbconn.h"

namespace {
constexpr long kTCP = 1;
constexpr long kUSB = 2;

wxString KeyPrefix(const wxString& keyPath) {
    // Either "Comm" or "Comm/" gives "Comm/", so keys join without doubling the slash.
    return keyPath.EndsWith("/") ? keyPath : keyPath + "/";
}

// Stored as decimal numbers; only the low 16 bits are an id.
void ReadId(wxConfigBase& config, const wxString& key, uint16_t* id) {
    long value = 0;
    // An absent key leaves *id as it was; only the low 16 bits are kept, so 65537 reads as 1.
    if (config.Read(key, &value))
        *id = static_cast<uint16_t>(value & 0xFFFF);
}
}  // namespace

void CommSettings::Load(wxConfigBase& config, const wxString& keyPath) {
    const wxString prefix = KeyPrefix(keyPath);
    const long type = config.ReadLong(prefix + "connType", kTCP);
    // A stored 2, or any other value but 1, selects USB.
    useTCP = type == kTCP;
    if (useTCP) {
        config.Read(prefix + "TCPHost", &host);
        config.Read(prefix + "TCPPort", &port);
    } else {
        ReadId(config, prefix + "USBVendor", &vendorId);
        ReadId(config, prefix + "USBProduct", &productId);
    }
}

void CommSettings::Save(wxConfigBase& config, const wxString& keyPath) const {
    const wxString prefix = KeyPrefix(keyPath);
    config.Write(prefix + "connType", useTCP ? kTCP : kUSB);
    if (useTCP) {
        config.Write(prefix + "TCPHost", host);
        config.Write(prefix + "TCPPort", static_cast<long>(port));
    } else {
        config.Write(prefix + "USBVendor", static_cast<long>(vendorId));
        config.Write(prefix + "USBProduct", static_cast<long>(productId));
    }
}

std::unique_ptr<Connection::Conn> CommSettings::CreateConnection() const {
    if (useTCP)
        return std::make_unique<Connection::SocketConn>(host, static_cast<unsigned short>(port));
    return std::make_unique<Connection::WinUSBConn>(vendorId, productId);
}
