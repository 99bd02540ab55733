#pragma once

#include <cstdint>

#include "device/fieldlimit.h"
#include "validators/doublevalidator.h"
#include "validators/numericvalidator.h"

// Validators whose range and format come from a device field's row, so a
// dialog refuses exactly what the core refuses.
NumericValidator<int> WholeValidator(const FieldLimit& limit, int32_t version, int* value);
DoubleValidator RealValidator(const FieldLimit& limit, int32_t version, double* value);
