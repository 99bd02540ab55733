#include "mainframe/stripchartscale.h"

#include <wx/intl.h>

namespace StripChartScale {

double Level(double rate, bool enabled, int range) {
    return enabled && range > 0 ? rate / range : -1.0;
}

int Y(double level, int height) {
    const double y = (height - 1) - height * level / kFullScale;
    // Compared before the conversion, which a huge rate would overflow; a
    // value past the top (or NaN) stays on the top row instead of vanishing.
    if (!(y > 0.0))
        return 0;
    if (y > height - 1)
        return height - 1;
    return static_cast<int>(y);
}

bool OffScale(double level) {
    return level > kFullScale || level < 0.0;
}

long long FullScaleRate(int range) {
    // Exact in a double for every int range; only the result needs the width.
    return static_cast<long long>(static_cast<double>(range) * kFullScale);
}

wxString LegendText(int channel, int range) {
    const long long fullScale = FullScaleRate(range);
    return channel == 0 ? wxString::Format(_("Ch A: %lld cps"), fullScale)
                        : wxString::Format(_("Ch B: %lld cps"), fullScale);
}

}  // namespace StripChartScale
