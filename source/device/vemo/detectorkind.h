#pragma once

#include <cstdint>
#include <vector>

#include "device/opparameters.h"

namespace Vemo {

enum class StripCurves {
    EnabledChannels,  // a curve for each channel whose output is on
    Both,             // both outputs are always on
};

// What the fitted detector head (DETTYPE) changes in the program. Energy-
// resolving heads count two energy windows that may each drive an analog
// output; the others drive both outputs directly.
struct DetectorKind {
    int32_t type;
    const char* name;         // the head's kind in its description; empty: no head to describe
    bool energyWindows;       // lower and upper levels shown and edited
    bool channelRows;         // "Channel A:"/"Channel B:" with output boxes; else "AnOut 1:"/"AnOut 2:"
    bool rateB;               // channel B's rate shown
    bool energyCalibration;   // the calibration scans a photo peak: needs a PMT-like head
    StripCurves curves;
    bool analogOutputB;       // false: channel B's output is read back as off
    bool pmtSize;             // the description names the PMT size (DETTYPE2)
    bool upperLevelFirst;     // refuses LLCHA above the present ULCHA
    bool highVoltage;         // has a high-voltage supply and an integral channel
};

// Types 0 (a head the device does not name) to 4, in that order.
const std::vector<DetectorKind>& DetectorKinds();
// The row of a detector type; a type without a row gets type 0's.
const DetectorKind& DetectorKindOf(int32_t type);

// The channel parameters as the program holds them for a head: where both
// outputs are always on, both channels count as enabled.
OpParameters WithFixedOutputs(const DetectorKind& kind, OpParameters parameters);

}  // namespace Vemo
