#pragma once

#include <cstdint>
#include <string>
#include <wx/string.h>

// Device text is 8-bit ASCII; the program shows and logs wide strings.
wxString FromDeviceText(const std::string& text);
// Device text for a log record: at most the first kilobyte, followed by the
// text's full length when it is longer. A device that sends megabytes must
// not make the log (and the program writing it) as large and as slow.
wxString DeviceTextForLog(const std::string& text);
// Narrow text for the device; characters outside 8 bits become '?'.
std::string ToDeviceText(const wxString& text);

// Number parsing for device answers. The device sends decimal integers; a
// value may be followed by other text, which is ignored, as the C conversion
// "%d" and std::stoi do.

// Reads a signed 32-bit integer at the start of text (leading white space and
// a sign allowed). False when no digit follows or the value does not fit;
// *value is then untouched.
bool ParseLeadingInt(const std::string& text, int32_t* value);

// As ParseLeadingInt, but failures are the standard errors of a string to
// integer conversion: std::invalid_argument "invalid stoi argument" and
// std::out_of_range "stoi argument out of range".
int32_t StoiOrThrow(const std::string& text);
