/*
 * Formats a QC entry's kind and result as translated display texts. Numbers go through Fixed, so
 * they keep a point in any language.
 */
#include "lab/qcentrytext.h"

#include <wx/intl.h>

#include "lab/csvrecord.h"

namespace Lab {

wxString KindText(const QcEntry& entry) {
    return entry.kind == QcEntry::Kind::Background ? _("Background") : _("Calibration");
}

wxString ResultText(const QcEntry& entry) {
    if (entry.kind == QcEntry::Kind::Background) {
        const BackgroundResult& r = entry.background;
        // For example, 0.5 cps at 12.34 % becomes "A 0.50 cps (12.3 %)". The %% yields a single
        // percent sign.
        return wxString::Format(_("A %s cps (%s %%), B %s cps (%s %%), %s s"), Fixed(r.aCps, 2), Fixed(r.aPercent, 1),
                                Fixed(r.bCps, 2), Fixed(r.bPercent, 1), Fixed(r.seconds, 0));
    }
    const CalibrationResult& r = entry.calibration;
    return wxString::Format(_("%s keV: %s V -> %s V"), Fixed(r.energyKev, 1), Fixed(r.previousV, 1),
                            Fixed(r.optimumV, 1));
}

}  // namespace Lab
