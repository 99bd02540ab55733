#pragma once

#include <wx/string.h>

#include "device/analogoutput.h"

// How the parameter panel, the count-rate panel and the strip chart adapt to
// the fitted detector head (Vemo::DetectorKind).
struct ParamsLayout {
    bool showEnergy = true;       // energy header and level columns
    bool channelRows = true;      // "Channel A:"/"Channel B:" and the output column,
                                  // otherwise "AnOut 1:"/"AnOut 2:" and outputs always on
    bool showRateB = true;        // channel B's rate
    bool bothCurves = false;      // both outputs always on: both strip-chart curves drawn
};

// An unknown type gets the layout of type 0.
ParamsLayout ParamsLayoutFor(int detectorType);

// Row label of channel 0 (A) or 1 (B) for a layout.
wxString ParamsRowLabel(const ParamsLayout& layout, int channel);
