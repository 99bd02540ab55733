/*
 * Gives TeskDevice::Parameters its defaulted destructor.
 */
#include "teskprotocol/teskdeviceparameters.h"

TeskDevice::Parameters::~Parameters() = default;
