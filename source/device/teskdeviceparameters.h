#pragma once

#include <cstdint>
#include <string>
#include <wx/string.h>

#include "connect/deviceaddress.h"
#include "device/teskdevice.h"

// The network and identity part of a system parameter set. A plain record:
// dialogs edit copies and hand them to WriteSystemParameters.
class TeskDevice::Parameters {
public:
    virtual ~Parameters();

    int32_t version = 0;           // firmware version x 100 from the identification
    wxString description;          // "Vemo Rev 2.42, SN 1234, FPGA Rev 5"
    wxString detectorDescription;  // see Vemo::Box::GetDetectorDescription
    int32_t networkInterface = 0;  // "NIC": low 24 bits of the MAC (prefix 3E:91:5B); 0 = none
    std::string ipAddress;         // "IP"
    std::string netmask;           // "NETMASK"
    int32_t ipPort = Vemo::kTcpPort;  // "IPPORT"
    bool dhcp = true;              // "DHCP"
};
