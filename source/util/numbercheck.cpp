/*
 * Parses and checks the text of numeric fields whatever the C locale is: AsCLocale maps the
 * field's separator to "." before strtol or strtod runs, and the Check functions turn a parse
 * result and a range into an empty text or a message. KeyPasses filters typed characters by
 * matching rules.
 */
#include "util/numbercheck.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <string>
#include <wx/intl.h>

#include "platform/cnumbers.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Looks only at the consumed range, so blanks, a lone sign, "inf" or "nan" count as no number.
bool HasDigitBefore(const char* begin, const char* end) {
    for (const char* p = begin; p < end; ++p)
        if (IsDigit(*p))
            return true;
    return false;
}

// The text as the C locale reads it: the field's separator becomes "." and a
// "." that is not the separator becomes a character no number contains.
std::string AsCLocale(const wxString& text, wxChar separator) {
    // Example with separator ',': "1.5" becomes "1\x015", which a whole-text parse refuses and a
    // partial one reads as 1; non-ASCII characters stop the number the same way.
    std::string narrow;
    for (wxUniChar c : text) {
        if (c == separator)
            narrow += '.';
        else if (c == '.')
            narrow += '\x01';
        else
            narrow += c.IsAscii() ? static_cast<char>(c.GetValue()) : '\x01';
    }
    return narrow;
}

}  // namespace

namespace NumberCheck {

std::optional<long> ParseWhole(const wxString& text, bool wholeText) {
    const std::string narrow = AsCLocale(text, '.');
    const char* begin = narrow.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    // The 32-bit bounds matter where long has 64 bits; where it has 32, strtol's ERANGE already
    // catches the overflow.
    if (!HasDigitBefore(begin, end) || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    if (wholeText && *end != '\0')
        return std::nullopt;
    return value;
}

std::optional<double> ParseReal(const wxString& text, bool wholeText, wxChar separator) {
    const std::string narrow = AsCLocale(text, separator);
    const char* begin = narrow.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = PlatformNumbers::StrtodC(begin, &end);
    // Only overflow is refused: an underflow also sets ERANGE but yields a finite value, which is
    // accepted.
    if (!HasDigitBefore(begin, end) || (errno == ERANGE && std::isinf(value)))
        return std::nullopt;
    if (wholeText && *end != '\0')
        return std::nullopt;
    return value;
}

wxString CheckWhole(const wxString& text, long minimum, long maximum) {
    const std::optional<long> value = ParseWhole(text, true);
    if (!value)
        return _("Not a number");
    if (*value < minimum || *value > maximum)
        return wxString::Format(_("Number must be in range %ld..%ld"), minimum, maximum);
    return wxString();
}

wxString CheckReal(const wxString& text, double minimum, double maximum, const wxString& format,
                   wxChar separator) {
    const std::optional<double> value = ParseReal(text, true, separator);
    if (!value)
        return _("Not a valid number");
    // A NaN compares false both ways and passes, as the range test is written.
    if (*value < minimum || *value > maximum)
        return wxString::Format(_("Number must be in range %s"),
                                FormatReal(format, minimum) + wxT("..") + FormatReal(format, maximum));
    return wxString();
}

wxString FormatReal(const wxString& format, double value) {
    return wxString::Format(format.empty() ? wxString(wxT("%g")) : format, value);
}

wxChar CurrentDecimalSeparator() {
    const wxString formatted = wxString::Format(wxT("%1.1lf"), 1.2);
    // Under a comma locale the text is "1,2", giving ','; a result too short falls back to '.'.
    return formatted.length() > 1 ? static_cast<wxChar>(formatted[1].GetValue()) : wxT('.');
}

bool KeyPasses(int keyCode, bool real, wxChar separator) {
    // Control codes, 127 and codes above 300 pass unfiltered; of the printable keys only digits
    // and '-' pass, plus 'e', 'E' and the separator for real fields, so '+' is refused.
    if (keyCode < 32 || keyCode == 127 || keyCode > 300)
        return true;
    if ((keyCode >= '0' && keyCode <= '9') || keyCode == '-')
        return true;
    return real && (keyCode == 'e' || keyCode == 'E' || keyCode == static_cast<int>(separator));
}

}  // namespace NumberCheck
