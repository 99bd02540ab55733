/*
 * Builds the text naming a detector head from what the device reports: an optional family prefix
 * picked by type and scintillator code, the kind name with an optional PMT size, the scintillator
 * name, then revision, hardware revision and serial number. Types whose kind name is empty give
 * empty text.
 */
#include "device/vemo/detectorhead.h"

#include <wx/translation.h>

#include "device/vemo/detectorkind.h"

namespace Vemo {

namespace {

// Head families whose name the description puts in front.
struct Family {
    int32_t type;
    int32_t scintillator;
    const char* prefix;
};

constexpr Family kFamilies[] = {
    {1, 1, "PET"}, {4, 1, "PET"}, {1, 3, "New Gen"}, {2, 2, "MCA"}, {2, 3, "OFA"}, {2, 5, "3SA"},
};

wxString FamilyPrefix(const DetectorHead& head) {
    for (const Family& family : kFamilies)
        if (family.type == head.type && family.scintillator == head.scintillator)
            return family.prefix;
    return wxString();
}

wxString KindName(const DetectorKind& kind, int32_t pmtSize) {
    // DETTYPE2 129 to 131 mean 1" to 3": 130 gives "2"-" before the kind name; other sizes, or
    // kinds without pmtSize, give the bare name.
    constexpr int32_t kOneInch = 0x81;
    if (kind.pmtSize && pmtSize >= kOneInch && pmtSize <= kOneInch + 2)
        return wxString::Format("%d\"-%s", pmtSize - kOneInch + 1, kind.name);
    return kind.name;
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
    const DetectorKind& kind = DetectorKindOf(head.type);
    if (*kind.name == '\0')
        return wxString();
    const wxString prefix = FamilyPrefix(head);
    wxString text;
    if (!prefix.empty())
        text << prefix << " (";
    text << KindName(kind, head.pmtSize) << "+" << Scintillator(head.scintillator);
    if (!prefix.empty())
        text << ")";
    // A version of 105 prints as Rev 1.05.
    text << wxString::Format(", Rev %d.%02d, HW Rev %d, SN %d", head.version / 100, head.version % 100,
                             head.hardwareRevision, head.serialNumber);
    return text;
}

}  // namespace Vemo
