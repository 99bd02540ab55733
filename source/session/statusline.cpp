/*
 * Turns the device's status word into the main window's line and into fixed names. Both walk
 * kBits, so they list the set bits in the same order and skip bits the table lacks.
 */
#include "session/statusline.h"

#include <wx/intl.h>

#include "device/vemo/actualdata.h"

namespace StatusLine {

namespace {

struct BitText {
    int mask;
    const char* text;
    const char* name;
    bool needsInit;  // the device recovers only through "!INIT"
};

// The order is the order the user reads them in, not the bit order.
const BitText kBits[] = {
    {Vemo::StatusBit::kFpgaInterfaceError, wxTRANSLATE("FPGA Interface Error"), "fpga_interface_error", false},
    {Vemo::StatusBit::kDetectorError, wxTRANSLATE("Detector Error"), "detector_error", true},
    {Vemo::StatusBit::kWatchdogAlert, wxTRANSLATE("Watchdog Alert"), "watchdog_alert", true},
    {Vemo::StatusBit::kParametersDamaged, wxTRANSLATE("Device parameters damaged"), "parameters_damaged", false},
    {Vemo::StatusBit::kDacNotReady, wxTRANSLATE("DAC not ready"), "dac_not_ready", true},
};

}  // namespace

Line Build(int flags) {
    Line line;
    // Zero is the only word that hides the button. A nonzero word turns the line red and keeps the
    // button as it was, unless a set bit needs "!INIT".
    if (flags == 0) {
        line.text = _("Device status: OK");
        line.initButton = InitButton::Hide;
        return line;
    }
    line.ok = false;
    for (const BitText& bit : kBits) {
        if ((flags & bit.mask) == 0)
            continue;
        if (!line.text.empty())
            line.text += wxT(", ");
        // wxTRANSLATE only marks the texts; they are translated here, in the current language,
        // each time the line is built.
        line.text += wxGetTranslation(bit.text);
        if (bit.needsInit)
            line.initButton = InitButton::Show;
    }
    return line;
}

wxString FlagNames(int flags, const wxString& separator) {
    // Unlike Build, zero or a word with no known bits gives an empty string.
    wxString names;
    for (const BitText& bit : kBits) {
        if ((flags & bit.mask) == 0)
            continue;
        if (!names.empty())
            names += separator;
        names += bit.name;
    }
    return names;
}

}  // namespace StatusLine
