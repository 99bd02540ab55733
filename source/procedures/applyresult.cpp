#include "procedures/applyresult.h"

#include <wx/translation.h>

#include "device/channelfields.h"
#include "util/wruntimeerror.h"

#include "procedures/backgroundmeasurement.h"
#include "procedures/energycalibration.h"
#include "session/devicesession.h"
#include "util/log.h"

void StoreBackground(DeviceSession& session, const BackgroundResult& result) {
    // A rate the device cannot take as background means a source was near:
    // refused before anything is sent, rather than half written.
    const ValueRange range = RangeAt(ChannelFieldNamed("BKGCH"), session.FirmwareVersion());
    for (double rate : result.rate)
        if (rate < range.min || rate > range.max)
            throw wruntime_error(wxString::Format(_("The background rate %1.2lf cps is above the largest background "
                                                    "the device takes (%1.2lf cps). Was a radiation source near the "
                                                    "detector?"),
                                                  rate, range.max));
    session.WriteBackground(result.rate[0], result.rate[1]);
}

void ApplyCalibration(DeviceSession& session, const CalibrationResult& result) {
    session.SetHighVoltage(result.optimum);
    session.SaveSettings();
    // Logged under the command's name: log readers look for it there.
    VEMO_LOG("energycal", "MainFrame::OnEnergyCalibration")("New HV applied to detector");
}
