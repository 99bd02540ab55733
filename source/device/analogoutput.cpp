/*
 * Picks the output label for a channel from both enable flags, or a translated "Off".
 */
#include "device/analogoutput.h"

#include <wx/intl.h>

wxString AnalogOutputName(int channel, bool enableA, bool enableB) {
    const bool enabled = channel == 0 ? enableA : enableB;
    if (!enabled)
        return _("Off");
    return channel == 1 && enableA ? wxString(wxT("AnOut 2")) : wxString(wxT("AnOut 1"));
}
