#pragma once

#include <cstdint>
#include <wx/string.h>

namespace Vemo {

// What the device reports about the fitted detector head.
struct DetectorHead {
    int32_t type = 0;              // 1 to 4 (see DetectorTypeFromDevice), 0 = unknown
    int32_t scintillator = 0;      // DETSCINTI
    int32_t version = 0;           // DETVER, x 100
    int32_t serialNumber = 0;      // DETSERNO
    int32_t pmtSize = 0;           // DETTYPE2: 129 to 131 for a 1" to 3" PMT
    int32_t hardwareRevision = 0;  // DETHWREV
};

// The text that names the head, e.g. MCA (1"-PMT+NaI), Rev 1.05, HW Rev 3,
// SN 4711. Empty for an unknown detector type.
wxString DescribeDetector(const DetectorHead& head);

}  // namespace Vemo
