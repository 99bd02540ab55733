/*
 * Keeps the energy calibration's remembered energy and counting time in a toolkit settings store,
 * where a missing store means the defaults are used and nothing is written.
 */
#include "procedures/calibrationsettings.h"

#include <algorithm>
#include <wx/config.h>

namespace {

// The energy key is absolute, while the counting time key below is relative.
constexpr const wchar_t* kEnergyKey = L"/LastUsed/EnergyCalibration/Energy";
// Read as the settings have always named it, relative to the store's root.
constexpr const wchar_t* kCountTimeKey = L"LastUsed/EnergyCalibration/CountTime";

}  // namespace

CalibrationDefaults ReadCalibrationDefaults(const wxConfigBase* config) {
    CalibrationDefaults defaults;
    if (!config)
        return defaults;
    defaults.energy = static_cast<int>(config->ReadLong(kEnergyKey, defaults.energy));
    // A stored 0 or -5 becomes 1 second; an absent value keeps the default of 2.
    defaults.countTime = std::max(1, static_cast<int>(config->ReadLong(kCountTimeKey, defaults.countTime)));
    return defaults;
}

void WriteCalibrationEnergy(wxConfigBase* config, int energy) {
    if (config)
        config->Write(kEnergyKey, energy);
}
