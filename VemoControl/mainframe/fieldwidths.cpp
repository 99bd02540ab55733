/*
 * Estimates the widest text a channel value field can show. DigitTemplate turns one limit into a
 * digit pattern. WidestValueTemplate keeps the longest pattern over the field's four limits.
 * WidestInFont replaces each placeholder with the font's widest digit, so the measured width
 * covers any value.
 */
#include "mainframe/fieldwidths.h"

#include <algorithm>
#include <cmath>

#include <wx/window.h>

#include "device/channelfields.h"

wxString DigitTemplate(double maximum, int decimals) {
    // The sign is dropped here and added back at the end. Example: -12.5 with 2 decimals formats
    // as "12.50", giving "00000", then "00.00" with the point at 5-2-1=2, and finally "-00.00".
    const wxString text = wxString::Format(wxT("%.*f"), decimals, std::fabs(maximum));
    wxString digits(wxT('0'), text.length());
    if (decimals > 0)
        digits[text.length() - decimals - 1] = wxT('.');
    return maximum < 0 ? wxT("-") + digits : digits;
}

wxString WidestValueTemplate(const ChannelField& field) {
    // Scaled fields show two decimals and all others whole numbers.
    const int decimals = field.kind == ChannelFieldKind::Scaled ? 2 : 0;
    wxString widest;
    for (double limit : {field.limit.min.before, field.limit.min.from, field.limit.max.before, field.limit.max.from}) {
        const wxString text = DigitTemplate(limit, decimals);
        // Only the length counts, and a tie keeps the earlier limit.
        if (text.length() > widest.length())
            widest = text;
    }
    return widest;
}

wxString WidestInFont(const wxWindow& window, const wxString& digitTemplate) {
    wxChar widest = wxT('0');
    int widestWidth = 0;
    // Each digit is measured in the window's font, and a tie keeps the lower digit.
    for (wxChar digit = wxT('0'); digit <= wxT('9'); ++digit) {
        const int width = window.GetTextExtent(wxString(digit)).x;
        if (width > widestWidth) {
            widest = digit;
            widestWidth = width;
        }
    }
    wxString text = digitTemplate;
    text.Replace(wxT("0"), wxString(widest));
    return text;
}
