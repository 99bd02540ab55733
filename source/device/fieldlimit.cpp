#include "device/fieldlimit.h"

#include "util/numbercheck.h"

wxString CheckFieldValue(const FieldLimit& limit, int32_t version, const wxString& text, wxChar separator) {
    const ValueRange range = limit.At(version);
    if (limit.Real())
        return NumberCheck::CheckReal(text, range.min, range.max, limit.format, separator);
    return NumberCheck::CheckWhole(text, static_cast<long>(range.min), static_cast<long>(range.max));
}
