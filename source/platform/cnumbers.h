#pragma once

namespace PlatformNumbers {

// strtod in the C locale, whatever the program's locale says about the
// decimal separator: strtod_l on Linux, _strtod_l on Windows.
double StrtodC(const char* text, char** end);

}  // namespace PlatformNumbers
