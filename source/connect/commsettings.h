#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <wx/string.h>

#include "connect/conn.h"
#include "connect/deviceaddress.h"

class wxConfigBase;

// How the program reaches the device: TCP/IP to a host, or USB by vendor and
// product id. A plain record, copied by value; the members start with the
// defaults the program uses before loading.
struct CommSettings {
    bool useTCP = true;
    wxString host;
    int port = Vemo::kTcpPort;
    std::string deviceTypeName = "Vemo";  // what network discovery looks for
    uint16_t vendorId = Vemo::kUsbVendorId;
    uint16_t productId = Vemo::kUsbProductId;

    // Reads "connType" and the entries of that type below keyPath (with or
    // without its trailing "/"); an absent entry leaves its member as it is.
    void Load(wxConfigBase& config, const wxString& keyPath);
    // Writes "connType" and the entries of the chosen type only; those of the
    // other type stay as they are in the file.
    void Save(wxConfigBase& config, const wxString& keyPath) const;
    // A TCP connection to host and port, or the bulk USB connection to the
    // first device with the ids. The constructors' open errors pass on.
    std::unique_ptr<Connection::Conn> CreateConnection() const;
};
