/*
 * Maps a detector type to the panel flags by copying them from its Vemo::DetectorKind entry. It
 * also picks the row labels: channel names when the kind has channel rows, analog output names
 * otherwise.
 */
#include "mainframe/paramslayout.h"

#include <wx/intl.h>

#include "device/vemo/detectorkind.h"

ParamsLayout ParamsLayoutFor(int detectorType) {
    const Vemo::DetectorKind& kind = Vemo::DetectorKindOf(detectorType);
    ParamsLayout layout;
    layout.showEnergy = kind.energyWindows;
    layout.channelRows = kind.channelRows;
    layout.showRateB = kind.rateB;
    layout.bothCurves = kind.curves == Vemo::StripCurves::Both;
    return layout;
}

wxString ParamsRowLabel(const ParamsLayout& layout, int channel) {
    if (layout.channelRows)
        return channel == 0 ? _("Channel A:") : _("Channel B:");
    return channel == 0 ? _("AnOut 1:") : _("AnOut 2:");
}
