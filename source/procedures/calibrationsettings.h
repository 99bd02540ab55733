#pragma once

class wxConfigBase;

// The calibration's defaults in the user settings store, as both front ends
// take them: the energy of the last confirmed isotope and the counting time
// per step, which only a hand edit of the settings changes.
struct CalibrationDefaults {
    int energy = 662;   // keV
    int countTime = 2;  // seconds per step
};

// From the store; the defaults above without one. A counting time below one
// second (a hand edit) counts for one second.
CalibrationDefaults ReadCalibrationDefaults(const wxConfigBase* config);
// The energy the user confirmed, for the next calibration; nothing without a store.
void WriteCalibrationEnergy(wxConfigBase* config, int energy);
