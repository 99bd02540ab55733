/*
 * Converts between model fields and wire integers with the device's add-half-and-truncate
 * rounding.
 */
#include "device/scaling.h"

#include <cmath>
#include <limits>
#include <stdexcept>

int32_t ScaleToDevice(double field, double scale) {
    const double scaled = field * scale + 0.5;
    constexpr double kLow = static_cast<double>(std::numeric_limits<int32_t>::min()) - 1.0;
    // The bounds lie one beyond int32's range because truncation pulls anything strictly between
    // them into range, e.g. -2147483648.9 becomes the minimum.
    constexpr double kHigh = static_cast<double>(std::numeric_limits<int32_t>::max()) + 1.0;
    if (!std::isfinite(scaled) || scaled <= kLow || scaled >= kHigh)
        throw std::out_of_range("scaled value out of range");
    return static_cast<int32_t>(scaled);
}

double ScaleFromDevice(int32_t value, double scale) {
    return value / scale;
}
