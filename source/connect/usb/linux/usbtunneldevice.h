#pragma once

#include <memory>

#include "connect/usb/usbsyncdevice.h"
#include "connect/usb/linux/usbtunnelsession.h"

namespace Connection {

// A device of the simulator, reached through a tunnel session on which it has
// been opened. Requests carry the time-out the connection waits for; a broken
// session means the simulator (and with it the device) is gone.
class USBTunnelDevice : public USBSyncDevice {
public:
    USBTunnelDevice(std::unique_ptr<USBTunnelSession> session, const wxString& product, const wxString& serial);
    ~USBTunnelDevice() override;

    // The tunnel lists the strings; the descriptors are made from them, in
    // English (US) only.
    int GetStringDescriptor(uint8_t index, uint16_t langId, uint8_t* buffer, size_t size,
                            size_t* transferred) override;
    bool FlushIn() override { return true; }  // the tunnel keeps nothing on the host side

protected:
    int ReadFor(uint8_t* target, size_t size, unsigned timeoutMs) override;
    int WriteFor(const uint8_t* data, size_t size, unsigned timeoutMs) override;

private:
    std::unique_ptr<USBTunnelSession> session_;
    wxString product_;
    wxString serial_;
};

}  // namespace Connection
