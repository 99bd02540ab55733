/*
 * Checks a value against a field's firmware-dependent limit, either as user text through
 * NumberCheck or as an already-scaled wire integer, and words the refusal in the field's display
 * format.
 */
#include "device/fieldlimit.h"

#include <cmath>
#include <wx/translation.h>

#include "device/scaling.h"
#include "util/numbercheck.h"

namespace {

// A whole-number limit prints without decimals, so 2000.0 shows as 2000.
wxString Shown(const FieldLimit& limit, double value) {
    return limit.Real() ? NumberCheck::FormatReal(limit.format, value) : wxString::Format("%.0f", value);
}

}  // namespace

wxString CheckFieldValue(const FieldLimit& limit, int32_t version, const wxString& text, wxChar separator) {
    const ValueRange range = limit.At(version);
    if (limit.Real())
        return NumberCheck::CheckReal(text, range.min, range.max, limit.format, separator);
    return NumberCheck::CheckWhole(text, static_cast<long>(range.min), static_cast<long>(range.max));
}

wxString CheckDeviceValue(const std::string& name, const FieldLimit& limit, int32_t version, int32_t deviceValue,
                          double scale) {
    const ValueRange range = limit.At(version);
    // Rounded to the nearest either way: a negative end (an output offset's
    // -10000) is not moved towards zero as "add 0.5 and truncate" would.
    if (deviceValue >= std::llround(range.min * scale) && deviceValue <= std::llround(range.max * scale))
        return wxString();
    // The refused wire value is shown back in field units, e.g. 10050 at scale 100 shows as 100.50
    // for bkg.
    return wxString::Format(_("%s: the value %s is outside its limits (%s to %s); nothing was sent to the device."),
                            wxString::FromUTF8(name), Shown(limit, ScaleFromDevice(deviceValue, scale)),
                            Shown(limit, range.min), Shown(limit, range.max));
}
