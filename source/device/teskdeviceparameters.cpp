/*
 * Defines the out-of-line virtual destructor of the common parameter set.
 */
#include "device/teskdeviceparameters.h"

TeskDevice::Parameters::~Parameters() = default;
