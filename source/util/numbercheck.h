#pragma once

#include <optional>
#include <wx/string.h>

// What the numeric validators decide, without a window: parsing, the range
// check with its message and the key filter.
namespace NumberCheck {

// strtol with base 10: leading blanks and one sign allowed, at least one
// digit, no overflow of a signed 32-bit value; with wholeText nothing may
// follow the number.
std::optional<long> ParseWhole(const wxString& text, bool wholeText);
// strtod as under a locale whose decimal separator is `separator`.
std::optional<double> ParseReal(const wxString& text, bool wholeText, wxChar separator);

// Empty when the text is acceptable, else the (translated) message.
wxString CheckWhole(const wxString& text, long minimum, long maximum);
wxString CheckReal(const wxString& text, double minimum, double maximum, const wxString& format,
                   wxChar separator);

// A number as a real-number field shows it; "%g" when no format was given.
wxString FormatReal(const wxString& format, double value);
// The current C locale's decimal separator: the second character of 1.2
// formatted with "%1.1lf".
wxChar CurrentDecimalSeparator();
// Whether the key filter lets a key code through.
bool KeyPasses(int keyCode, bool real, wxChar separator);

}  // namespace NumberCheck
