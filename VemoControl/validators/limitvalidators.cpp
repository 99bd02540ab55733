/*
 * Builds whole and real validators from the range a FieldLimit gives for one version; the real one
 * also uses the limit's format.
 */
#include "validators/limitvalidators.h"

NumericValidator<int> WholeValidator(const FieldLimit& limit, int32_t version, int* value) {
    const ValueRange range = limit.At(version);
    return NumericValidator<int>(static_cast<long>(range.min), static_cast<long>(range.max), value);
}

DoubleValidator RealValidator(const FieldLimit& limit, int32_t version, double* value) {
    const ValueRange range = limit.At(version);
    return DoubleValidator(range.min, range.max, value, limit.format);
}
