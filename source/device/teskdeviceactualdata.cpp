/*
 * Defines the out-of-line virtual destructor of the common live-data record.
 */
#include "device/teskdeviceactualdata.h"

TeskDevice::ActualData::~ActualData() = default;
