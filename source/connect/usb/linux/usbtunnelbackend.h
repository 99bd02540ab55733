#pragma once

#include <string>

#include "connect/usbbackend.h"
#include "connect/usb/linux/usbtunnelsession.h"

namespace Connection {

// The USB devices of vemo-sim, reached through its tunnel socket (test and
// demo runs; chosen when VEMO_USB_SIM names the socket). Lists and opens the
// devices of one kind: 'H' for HID, 'B' for the vendor bulk interface.
class USBTunnelBackend : public USBBackend {
public:
    USBTunnelBackend(const std::string& socketPath, USBKind kind);

    int List(std::vector<USBListEntry>* devices) override;
    int Open(const wxString& path, std::unique_ptr<USBDevice>* device) override;

    struct Listed {
        USBListEntry entry;
        char kind;
        wxString product;
        wxString serial;
    };
    // The payload of a list reply; false when it is cut short.
    static bool DecodeList(const std::string& reply, std::vector<Listed>* devices);

private:
    bool ListAll(USBTunnelSession& session, std::vector<Listed>* devices) const;

    std::string socketPath_;
    char kind_;
};

}  // namespace Connection
