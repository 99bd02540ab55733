#include "session/statusline.h"

#include <wx/intl.h>

#include "device/vemo/actualdata.h"

namespace StatusLine {

namespace {

struct BitText {
    int mask;
    const char* text;
    bool needsInit;  // the device recovers only through "!INIT"
};

// The order is the order the user reads them in, not the bit order.
const BitText kBits[] = {
    {Vemo::StatusBit::kFpgaInterfaceError, wxTRANSLATE("FPGA Interface Error"), false},
    {Vemo::StatusBit::kDetectorError, wxTRANSLATE("Detector Error"), true},
    {Vemo::StatusBit::kWatchdogAlert, wxTRANSLATE("Watchdog Alert"), true},
    {Vemo::StatusBit::kParametersDamaged, wxTRANSLATE("Device parameters damaged"), false},
    {Vemo::StatusBit::kDacNotReady, wxTRANSLATE("DAC not ready"), true},
};

}  // namespace

Line Build(int flags) {
    Line line;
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
        line.text += wxGetTranslation(bit.text);
        if (bit.needsInit)
            line.initButton = InitButton::Show;
    }
    return line;
}

}  // namespace StatusLine
