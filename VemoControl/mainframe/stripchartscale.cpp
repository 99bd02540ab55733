#include "mainframe/stripchartscale.h"

#include <algorithm>

#include <wx/intl.h>

namespace StripChartScale {

double Level(double rate, bool enabled, int range) {
    return enabled && range > 0 ? rate / range : -1.0;
}

int Y(double level, int height) {
    const double y = (height - 1) - height * level / kFullScale;
    // Anything above the chart is drawn just outside it; clamping keeps a
    // huge rate from overflowing the conversion.
    return static_cast<int>(std::max(y, -1.0));
}

wxString LegendText(int channel, int range) {
    const int fullScale = static_cast<int>(range * kFullScale);
    return channel == 0 ? wxString::Format(_("Ch A: %d cps"), fullScale)
                        : wxString::Format(_("Ch B: %d cps"), fullScale);
}

}  // namespace StripChartScale
