#pragma once

#include <cstdint>
#include <memory>
#include <vector>
#include <wx/datetime.h>
#include <wx/string.h>

#include "device/opparameters.h"
#include "report/document.h"

namespace Vemo {
class SystemParameters;
}

namespace Report {

// The configuration report of a device: program and device identity, date
// and signature lines, network settings, detector settings and both
// channels' operational parameters. `now` is the moment printed in the date
// line. Labels are translated, value formats are not.
std::unique_ptr<Document> BuildConfigurationReport(const Vemo::SystemParameters& system, const OpParameters& channels,
                                                   const wxString& detectorDescription,
                                                   const wxDateTime& now = wxDateTime::Now());

// "3E:91:5B:12:34:56" from the low 24 bits of the device's NIC value; the
// translation of "undefined" for 0.
wxString MacAddressText(int32_t networkInterface);

// One row of the detector section: which heads and firmware versions show
// it, and the system field it prints.
struct DetectorItem {
    const char* label;     // untranslated
    const char* field;     // device name in Vemo::SystemFields()
    const wchar_t* format;
    std::vector<int32_t> detectorTypes;  // empty: every type
    int32_t minVersion = 0;
    int32_t maxVersion = INT32_MAX;
};

// The detector section's rows after "Detector", in print order.
const std::vector<DetectorItem>& DetectorItems();

}  // namespace Report
