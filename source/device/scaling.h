#pragma once

#include <cstdint>

// The device exchanges every value as a decimal integer; the model keeps some
// of them in physical units. These are the factors and the one rounding rule.
namespace Scale {
constexpr double kHighVoltage = 10.0;    // DETVOLT: tenths of a volt
constexpr double kDeadTime = 1000.0;     // DEADTIME: nanoseconds for a field in microseconds
constexpr double kBackground = 100.0;    // BKGCHA/BKGCHB: hundredths of a count per second
constexpr double kEnergyScale = 1e6;     // ESCALE: millionths
}  // namespace Scale

// field x scale + 0.5, truncated toward zero (the device's rounding, also for
// negative values). Throws std::out_of_range when the result is not a finite
// 32-bit value, rather than sending an undefined one.
int32_t ScaleToDevice(double field, double scale);

// The field that a device value stands for.
double ScaleFromDevice(int32_t value, double scale);
