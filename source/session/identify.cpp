/*
 * Identifies what answers on a connection by asking it for its device info. A bootloader is
 * reported from that answer alone. A Vemo application is handed, on the same connection, to a
 * Vemo::Box, which reads the firmware version and the detector; any other type is refused. When a
 * USB connection cannot be opened, the bootloader's USB ids are tried in turn, and the first one
 * present is asked instead.
 */
#include "session/identify.h"

#include <wx/translation.h>

#include "connect/commsettings.h"
#include "connect/deviceaddress.h"
#include "connect/usbhidconn.h"
#include "teskprotocol/devicetext.h"
#include "teskprotocol/teskprotocol.h"
#include "device/vemo/box.h"
#include "util/wruntimeerror.h"

namespace {

DeviceIdentity AskDevice(std::unique_ptr<Connection::Conn> connection) {
    DeviceInfo info;
    if (!TeskProtocol::GetDeviceInfo(*connection, info))
        throw wruntime_error(_("The device did not identify itself."));
    DeviceIdentity identity;
    identity.type = info.type;
    identity.version = info.version;
    identity.serialNumber = info.serialNumber;
    identity.bootloader = info.type == "BOOTLOADER";
    // A bootloader returns with its info's version and an empty detector, so the Vemo check below
    // never applies to it.
    if (identity.bootloader)
        return identity;
    if (info.type != "VEMO")
        throw wruntime_error(wxString::Format(_("Not a Vemo device: %s"), FromDeviceText(info.type)));
    // The device object identifies again on the same connection: a second
    // connection would need the device's pause after the first.
    Vemo::Box box(std::move(connection));
    // The info's version is replaced by the one the box reads.
    identity.version = box.ReadFirmwareVersion();
    identity.detector = box.GetDetectorDescription();
    return identity;
}

std::unique_ptr<Connection::Conn> OpenBootloader() {
    for (const Vemo::UsbId& id : Vemo::kBootloaderIds) {
        if (!Connection::USBHIDConn::Enumerate(id.vendorId, id.productId).empty())
            return std::make_unique<Connection::USBHIDConn>(id.vendorId, id.productId);
    }
    return nullptr;
}

}  // namespace

DeviceIdentity IdentifyDevice(const CommSettings& settings) {
    try {
        return AskDevice(settings.CreateConnection());
    } catch (const Connection::OpenError&) {
        // Over TCP there is no bootloader to try, so the open error goes on unchanged.
        if (settings.useTCP)
            throw;
        std::unique_ptr<Connection::Conn> bootloader = OpenBootloader();
        if (!bootloader)
            throw;
        return AskDevice(std::move(bootloader));
    }
}
