/*
 * Compares parameter records member by member and derives the analog output codes from the two
 * enable flags.
 */
#include "device/opparameters.h"

bool OpParameters::Channel::operator==(const Channel& other) const {
    return enable == other.enable && lowerLevel == other.lowerLevel && upperLevel == other.upperLevel &&
           bkg == other.bkg && smooth == other.smooth && range == other.range;
}

bool OpParameters::operator==(const OpParameters& other) const {
    return channel[0] == other.channel[0] && channel[1] == other.channel[1];
}

std::pair<int32_t, int32_t> AnalogOutputCodes(bool enableA, bool enableB) {
    const int32_t a = enableA ? 1 : 0;
    // B's code is 2 only when both are on: (true, true) gives (1, 2), (false, true) gives (0, 1).
    const int32_t b = enableB ? (enableA ? 2 : 1) : 0;
    return {a, b};
}
