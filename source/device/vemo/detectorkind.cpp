#include "device/vemo/detectorkind.h"

namespace Vemo {

const std::vector<DetectorKind>& DetectorKinds() {
    // Columns: type, name, energy windows, channel rows, rate B, energy
    // calibration, strip curves, analog output B, PMT size, upper level first,
    // high voltage.
    static const std::vector<DetectorKind> table = {
        // A head the device does not name is treated as the PMT it most
        // likely is, but not described.
        {0, "", true, true, true, true, StripCurves::EnabledChannels, true, false, false, true},
        // The first SiPM head refuses a lower level above its present upper level.
        {1, "SiPM", true, false, false, false, StripCurves::Both, true, false, true, true},
        {2, "PMT", true, true, true, true, StripCurves::EnabledChannels, true, true, false, true},
        // The probe has one analog output and no energy window.
        {3, "PrepProbe", false, false, false, false, StripCurves::Both, false, false, false, false},
        // The later SiPM head counts without an energy window.
        {4, "SiPM", false, false, false, false, StripCurves::Both, true, false, false, true},
    };
    return table;
}

const DetectorKind& DetectorKindOf(int32_t type) {
    for (const DetectorKind& kind : DetectorKinds())
        if (kind.type == type)
            return kind;
    return DetectorKinds().front();
}

OpParameters WithFixedOutputs(const DetectorKind& kind, OpParameters parameters) {
    if (kind.curves == StripCurves::Both)
        parameters[0].enable = parameters[1].enable = true;
    return parameters;
}

}  // namespace Vemo
