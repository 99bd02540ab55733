/*
 * Builds the one-line text that names a detector head from its type, scintillator, PMT size,
 * revisions and serial number. DescribeDetector joins an optional family prefix, the detector kind
 * and the scintillator name, then the revision, hardware revision and serial number.
 */
#include "teskprotocol/vemo/detectorhead.h"

#include <wx/translation.h>

namespace Vemo {

namespace {

enum DetectorType { kSiPM = 1, kPmt = 2, kPrepProbe = 3, kSiPM4 = 4 };

// Only the listed type and scintillator pairs have a family; any other pair gives an empty prefix,
// and DescribeDetector then adds no parentheses.
wxString FamilyPrefix(const DetectorHead& head) {
    const int32_t t = head.type;
    const int32_t s = head.scintillator;
    if ((t == kSiPM || t == kSiPM4) && s == 1)
        return "PET";
    if (t == kSiPM && s == 3)
        return "New Gen";
    if (t == kPmt) {
        switch (s) {
        case 2:
            return "MCA";
        case 3:
            return "OFA";
        case 5:
            return "3SA";
        default:
            break;
        }
    }
    return wxString();
}

wxString DetectorKind(const DetectorHead& head) {
    switch (head.type) {
    case kSiPM:
    case kSiPM4:
        return "SiPM";
    case kPrepProbe:
        return "PrepProbe";
    default:
        break;
    }
    constexpr int32_t kOneInch = 0x81;
    // Example: pmtSize 0x82 gives 0x82 - 0x81 + 1 = 2, so "2\"-PMT"; sizes outside 0x81..0x83 give
    // plain "PMT".
    if (head.pmtSize >= kOneInch && head.pmtSize <= kOneInch + 2)
        return wxString::Format("%d\"-PMT", head.pmtSize - kOneInch + 1);
    return "PMT";
}

wxString Scintillator(int32_t code) {
    switch (code) {
    case 1:
        return _("Plastic");
    case 2:
        return "NaI";
    case 3:
        return "BGO";
    case 4:
        return "LYSO";
    case 5:
        return "LaBr3";
    case 6:
        return _("Plastic") + "+ZnS";
    default:
        return _("Unknown scinti");
    }
}

}  // namespace

wxString DescribeDetector(const DetectorHead& head) {
    if (head.type < 1 || head.type > 4)
        return wxString();
    const wxString prefix = FamilyPrefix(head);
    wxString text;
    if (!prefix.empty())
        text << prefix << " (";
    text << DetectorKind(head) << "+" << Scintillator(head.scintillator);
    if (!prefix.empty())
        text << ")";
    // version holds two decimal parts: 203 prints as "Rev 2.03".
    text << wxString::Format(", Rev %d.%02d, HW Rev %d, SN %d", head.version / 100, head.version % 100,
                             head.hardwareRevision, head.serialNumber);
    return text;
}

}  // namespace Vemo
