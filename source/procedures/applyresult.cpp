/*
 * Carries out the user's choice once a background measurement or an energy calibration has
 * finished. An accepted result is sent to the device through the session, and the QC entry is
 * written whether or not the result was accepted. Store turns every failure into the Conclusion's
 * text, keeping the step report when the failure is a WriteFailed. Storing must come first because
 * the recorder is handed conclusion.failure. Record catches the recorder's own failure on its own,
 * so a QC failure never hides a store failure.
 */
#include "procedures/applyresult.h"

#include <functional>
#include <wx/translation.h>

#include "device/channelfields.h"
#include "util/wruntimeerror.h"

#include "procedures/backgroundmeasurement.h"
#include "procedures/energycalibration.h"
#include "procedures/qcrecord.h"
#include "session/devicesession.h"
#include "util/exceptiontext.h"
#include "util/log.h"

namespace {

// Stores an accepted result; the reason when it could not be.
void Store(DeviceSession& session, bool accepted, const wxString& gone, const std::function<void()>& store,
           Conclusion& conclusion) {
    // A declined result is not stored and is no failure, so the conclusion stays empty.
    if (!accepted)
        return;
    // With the device gone, store is never called and the caller's text says why.
    if (!session.IsConnected()) {
        conclusion.failure = gone;
        return;
    }
    try {
        // WriteFailed is caught before the catch-all so that its report of what became of each
        // step is kept.
        store();
    } catch (const WriteFailed& failed) {
        conclusion.failure = wruntime_error::FromWhat(failed);
        conclusion.failedWrite = failed.Report();
    } catch (...) {
        conclusion.failure = CurrentExceptionText("%s");
    }
}

// Runs the QC recorder and returns an empty text on success, or the translated message carrying
// the exception's own text.
wxString Record(const std::function<void()>& record) {
    try {
        record();
        return wxString();
    } catch (...) {
        return CurrentExceptionText(_("The QC history was not written: %s"));
    }
}

}  // namespace

void StoreBackground(DeviceSession& session, const BackgroundResult& result) {
    // A rate the device cannot take as background means a source was near:
    // refused before anything is sent, rather than half written.
    const ValueRange range = RangeAt(ChannelFieldNamed("BKGCH"), session.FirmwareVersion());
    // Both rates are checked before anything is written. If channel B's rate is out of range,
    // channel A's is not sent either, so the device is never left half updated.
    for (double rate : result.rate)
        if (rate < range.min || rate > range.max)
            throw wruntime_error(wxString::Format(_("The background rate %1.2lf cps is above the largest background "
                                                    "the device takes (%1.2lf cps). Was a radiation source near the "
                                                    "detector?"),
                                                  rate, range.max));
    // rate[0] is channel A and rate[1] is channel B.
    session.WriteBackground(result.rate[0], result.rate[1]);
}

void ApplyCalibration(DeviceSession& session, const CalibrationResult& result) {
    session.ApplyHighVoltage(result.optimum);
    // Logged under the command's name: log readers look for it there.
    VEMO_LOG("energycal", "MainFrame::OnEnergyCalibration")("New HV applied to detector");
}

Conclusion ConcludeBackground(DeviceSession& session, const QcRecorder& recorder, const BackgroundResult& result,
                              bool accepted) {
    Conclusion conclusion;
    Store(session, accepted, _("The device is no longer connected: the background was not stored."),
          [&] { StoreBackground(session, result); }, conclusion);
    // This runs after Store, even for a declined result, so the QC entry records the failure text
    // that Store left.
    conclusion.historyFailure = Record([&] { recorder.Background(result, accepted, conclusion.failure); });
    return conclusion;
}

Conclusion ConcludeCalibration(DeviceSession& session, const QcRecorder& recorder, const CalibrationResult& result,
                               bool accepted) {
    Conclusion conclusion;
    Store(session, accepted, _("The device is no longer connected: the optimum was not applied."),
          [&] { ApplyCalibration(session, result); }, conclusion);
    conclusion.historyFailure = Record([&] { recorder.Calibration(result, accepted, conclusion.failure); });
    return conclusion;
}
