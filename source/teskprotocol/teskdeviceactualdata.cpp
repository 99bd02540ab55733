/*
 * Gives TeskDevice::ActualData its defaulted destructor.
 */
#include "teskprotocol/teskdeviceactualdata.h"

TeskDevice::ActualData::~ActualData() = default;
