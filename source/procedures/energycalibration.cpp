/*
 * Drives the energy calibration's high-voltage scan and builds the texts that tell how it ended.
 * The handler's constructor saves the detector voltage and channel A's window, then sets a narrow
 * window around the energy and the start voltage. Live records then alternate settling and
 * counting, and each counted step adds a ScanPoint and raises the voltage by one step. Every way
 * of ending runs Restore before the observer is told. restored_ and deviceGone_ keep the
 * destructor from restoring a second time or touching a device that has gone. EvaluateHVScan finds
 * the optimum from the collected points.
 */
#include "procedures/energycalibration.h"

#include <algorithm>
#include <exception>
#include <wx/translation.h>

#include "device/channelfields.h"
#include "teskprotocol/teskprotocol.h"
#include "util/exceptiontext.h"
#include "util/log.h"
#include "util/wruntimeerror.h"

namespace {

// Joins two texts with a blank line between them and drops whichever is empty; two empty texts
// give an empty result.
wxString Paragraphs(const wxString& first, const wxString& second) {
    if (first.empty())
        return second;
    return second.empty() ? first : first + wxT("\n\n") + second;
}

wxString EndReasonText(CalibrationEnd why) {
    switch (why) {
    case CalibrationEnd::Aborted:
        return _("The energy calibration was aborted.");
    case CalibrationEnd::Failed:
        return _("The energy calibration failed.");
    case CalibrationEnd::DeviceClosed:
        return _("The connection to the device was lost during the energy calibration.");
    case CalibrationEnd::RestoreFailed:
        return _("The energy calibration has ended.");
    case CalibrationEnd::DeviceError:
        return _("The device refused a step of the energy calibration; the calibration has ended.");
    case CalibrationEnd::StepFailed:
        return _("The device did not answer a step of the energy calibration properly; the calibration has ended.");
    }
    // Reached only for a value outside the enum's named cases.
    return wxString();
}

// The window the scan will put back must be one the device's levels take:
// found out before anything is changed, not when the scan is over.
void CheckRestorable(int32_t lower, int32_t upper) {
    // The upper level is only checked once the lower level passes, so at most one refusal is
    // shown.
    wxString refused = CheckDeviceValue("LLCHA", ChannelFieldNamed("LLCH").limit, 0, lower);
    if (refused.empty())
        refused = CheckDeviceValue("ULCHA", ChannelFieldNamed("ULCH").limit, 0, upper);
    if (!refused.empty())
        throw wruntime_error(Paragraphs(_("The energy calibration cannot start: channel A's present energy window "
                                          "could not be put back after the scan."),
                                        refused));
}

}  // namespace

// The window is energy minus and plus kWindowHalfWidth, each end clamped to channel 0's level
// range. Clamping keeps the order of the two ends, so the lower end never rises above the upper.
LevelWindow CalibrationWindow(int energy) {
    const FieldLimit& lower = ChannelFieldNamed("LLCH").limit;
    const FieldLimit& upper = ChannelFieldNamed("ULCH").limit;
    const int32_t low = static_cast<int32_t>(lower.At(0).min);
    const int32_t high = static_cast<int32_t>(upper.At(0).max);
    // Both ends inside the levels' range, the lower never above the upper.
    return LevelWindow{std::clamp(energy - EnergyCalHandler::kWindowHalfWidth, low, high),
                       std::clamp(energy + EnergyCalHandler::kWindowHalfWidth, low, high)};
}

wxString CheckCalibrationEnergy(int energy) {
    // The energy is checked as text against kCalibrationEnergyLimit, the way an entered field
    // value is checked.
    return CheckFieldValue(kCalibrationEnergyLimit, 0, wxString::Format("%d", energy));
}

wxString RestoreText(const RestoreReport& restore) {
    wxString text;
    // "Not attempted" is tested first because such a report also has window and voltage false, and
    // would otherwise read as "both failed".
    if (!restore.attempted)
        text = _("The energy window and the detector voltage from before the calibration were not restored: the "
                 "device may still have those of the scan. Check them once the device is connected again.");
    else if (restore.Complete())
        text = _("The energy window and the detector voltage from before the calibration were restored.");
    else if (restore.window)
        text = _("The energy window from before the calibration was restored, but the detector voltage could not "
                 "be restored. Check it in the system parameters.");
    else if (restore.voltage)
        text = _("The detector voltage from before the calibration was restored, but the energy window could not "
                 "be restored. Check it in the parameters.");
    else
        text = _("The energy window and the detector voltage from before the calibration could not be restored. "
                 "Check them in the parameters.");
    return Paragraphs(text, restore.error);
}

wxString CalibrationEndText(CalibrationEnd why, const wxString& detail, const RestoreReport& restore) {
    // A failed restore's error is the restore's to tell, once.
    const wxString shown = why == CalibrationEnd::RestoreFailed ? wxString() : detail;
    return Paragraphs(Paragraphs(EndReasonText(why), shown), RestoreText(restore));
}

const std::vector<CalibrationIsotope>& CalibrationIsotopes() {
    static const std::vector<CalibrationIsotope> isotopes = {{"Cs137", 662}, {"F18", 511}};
    return isotopes;
}

// Example: with 1000 V present, the scan runs from 900 V to 1200 V; the step keeps its default.
EnergyCalSettings EnergyCalSettings::Around(double presentVoltage, int energy, int countTime) {
    EnergyCalSettings settings;
    settings.energy = energy;
    settings.countTime = countTime;
    settings.startVoltage = presentVoltage * 0.9;
    settings.stopVoltage = presentVoltage * 1.2;
    return settings;
}

EnergyCalHandler::EnergyCalHandler(const EnergyCalSettings& settings, CalibrationDevice& device,
                                   EnergyCalObserver& observer)
    : settings_(settings), device_(device), observer_(observer) {
    VEMO_LOG("energycal", "EnergyCalHandler::EnergyCalHandler")("Energy calibration started");
    // Both values are saved before any change. CheckRestorable throws before anything is set, so
    // there is nothing to put back at that point.
    savedVoltage_ = device_.HighVoltage();
    device_.ReadWindow(savedLowerLevel_, savedUpperLevel_);
    CheckRestorable(savedLowerLevel_, savedUpperLevel_);
    try {
        const LevelWindow window = CalibrationWindow(settings_.energy);
        device_.SetWindow(window.lower, window.upper);
        voltage_ = settings_.startVoltage;
        device_.SetHighVoltage(voltage_);
    } catch (...) {
        // The destructor does not run for a half-made handler: put back what
        // may already have been changed, then report the first error and
        // what became of the device.
        const wxString error = CurrentExceptionText("%s");
        // Restore sends both saved values even when only the window was changed before the
        // failure.
        const RestoreReport restore = Restore();
        VEMO_LOG("energycal", "EnergyCalHandler::EnergyCalHandler")("Setting up the scan failed: %s", error);
        throw wruntime_error(Paragraphs(error, RestoreText(restore)));
    }
    // count_ starts below zero, so the first settling lasts kFirstSettleExtra records longer than
    // later ones.
    count_ = -kFirstSettleExtra;
    observer_.SetProgress(0);
}

EnergyCalHandler::~EnergyCalHandler() {
    // restored_ is only true after a complete restore, so a partial one is tried again here.
    if (restored_ || deviceGone_)
        return;
    const RestoreReport restore = Restore();
    if (!restore.Complete())
        VEMO_LOG("energycal", "EnergyCalHandler::~EnergyCalHandler")("Restoring the device failed: %s", restore.error);
}

// Window and voltage are each tried, whatever became of the other.
RestoreReport EnergyCalHandler::Restore() {
    RestoreReport report;
    report.attempted = true;
    try {
        device_.SetWindow(savedLowerLevel_, savedUpperLevel_);
        report.window = true;
    } catch (...) {
        // The first error is kept; the voltage error is only reported when the window went back.
        report.error = CurrentExceptionText("%s");
    }
    try {
        device_.SetHighVoltage(savedVoltage_);
        report.voltage = true;
    } catch (...) {
        if (report.error.empty())
            report.error = CurrentExceptionText("%s");
    }
    // restored_ is set false again after a partial restore, so the destructor or OnDeviceClosed
    // will retry.
    restored_ = report.Complete();
    return report;
}

EnergyCalHandler::State EnergyCalHandler::Feed(const Vemo::ActualData& record) {
    // Once not Running, records leave the state unchanged.
    if (!Running())
        return state_;
    if (observer_.AbortRequested()) {
        VEMO_LOG("energycal", "EnergyCalHandler::OnUpdate")("Energy calibration aborted by user");
        Finish(false);
        return state_;
    }
    ++count_;
    // Counts taken while settling are added but then cleared when counting begins.
    counts_ += record.countA;
    if (state_ == State::Settling) {
        if (count_ >= kSettleRecords) {
            state_ = State::Counting;
            counts_ = 0;
            count_ = 0;
        }
        return state_;
    }
    // countTime is in seconds at 10 records per second: a count time of 2 waits 20 records.
    if (count_ < settings_.countTime * 10)
        return state_;
    RecordPoint();
    return state_;
}

void EnergyCalHandler::Abort() {
    if (!Running())
        return;
    VEMO_LOG("energycal", "EnergyCalHandler::Abort")("Energy calibration aborted without live data");
    Finish(false);
}

void EnergyCalHandler::RecordPoint() {
    const ScanPoint point{voltage_, static_cast<double>(counts_)};
    points_.push_back(point);
    observer_.AddPoint(point);
    // The point at or past the stop voltage is recorded first, and then the scan finishes as
    // complete.
    if (voltage_ >= settings_.stopVoltage) {
        Finish(true);
        return;
    }
    // Example: a voltage of 1050 V on a 900 to 1200 V scan gives 50 %.
    observer_.SetProgress(static_cast<int>((voltage_ - settings_.startVoltage) /
                                           (settings_.stopVoltage - settings_.startVoltage) * 100));
    const double next = voltage_ + settings_.step;
    // The cap overrides the stop voltage: the scan ends as complete with the points it has so far.
    if (next > kMaxCalibrationVoltage) {
        Finish(true);
        return;
    }
    voltage_ = next;
    Step();
}

// A failed step (refused, a garbled answer, no answer) leaves the device with
// the scan's window and perhaps the stepped voltage; both go back before the
// scan ends, as far as the device still answers, and the report says how far.
void EnergyCalHandler::Step() {
    try {
        device_.SetHighVoltage(voltage_);
    } catch (const DeviceRefusal&) {
        StepFailed(CalibrationEnd::DeviceError);
        return;
    } catch (...) {
        StepFailed(CalibrationEnd::StepFailed);
        return;
    }
    // Each new voltage settles for kSettleRecords, without the first step's extra time.
    state_ = State::Settling;
    count_ = 0;
}

// Only while the step's exception is being handled.
void EnergyCalHandler::StepFailed(CalibrationEnd why) {
    // CurrentExceptionText reads the exception being handled, hence the rule that this is only
    // called from a catch.
    const wxString error = CurrentExceptionText("%s");
    VEMO_LOG("energycal", "EnergyCalHandler::OnUpdate")("Voltage step failed: %s", error);
    const RestoreReport report = Restore();
    observer_.Restored(report);
    End(why, error);
}

void EnergyCalHandler::Finish(bool complete) {
    // The device is restored first on every ending, including an abort.
    const RestoreReport restore = Restore();
    observer_.Restored(restore);
    if (!restore.Complete())
        VEMO_LOG("energycal", "EnergyCalHandler::Finish")("Restoring the device failed: %s", restore.error);
    if (!complete) {
        VEMO_LOG("energycal", "EnergyCalHandler::Finish")("Energy calibration aborted");
        End(CalibrationEnd::Aborted);
        return;
    }
    // A failed restore outranks the result: no optimum is offered while the device may still hold
    // the scan's settings.
    if (!restore.Complete()) {
        // The device still has (part of) the scan's settings: the user must
        // hear of it rather than be offered a result or be left with a
        // dialog that waits for nothing.
        End(CalibrationEnd::RestoreFailed, restore.error);
        return;
    }
    VEMO_LOG("energycal", "EnergyCalHandler::Finish")("Energy calibration complete");
    // The scan is only evaluated once the device holds its settings from before.
    const ScanEvaluation evaluation = EvaluateHVScan(points_, settings_.step, settings_.startVoltage);
    if (!evaluation.Found()) {
        VEMO_LOG("energycal", "EnergyCalHandler::Finish")("Energy calibration failed");
        End(CalibrationEnd::Failed, evaluation.failure);
        return;
    }
    VEMO_LOG("energycal", "EnergyCalHandler::Finish")("Optimum HV found as %.1fV", evaluation.optimum);
    state_ = State::Complete;
    CalibrationResult result;
    result.energy = settings_.energy;
    result.previousVoltage = savedVoltage_;
    result.optimum = evaluation.optimum;
    result.points = points_;
    result.centroidFirst = evaluation.first;
    result.centroidEnd = evaluation.end;
    observer_.Complete(result);
}

void EnergyCalHandler::End(CalibrationEnd why, const wxString& detail) {
    state_ = State::Ended;
    observer_.End(why, detail);
}

// Told while the device may still answer (its session drops it after a
// failed tick): window and voltage go back first, as far as it does.
void EnergyCalHandler::OnDeviceClosed() {
    // Running is read before anything else because End changes the state. Restore is only tried if
    // the device still answers.
    const bool running = Running();
    RestoreReport restore;
    if (running && !restored_ && device_.Available())
        restore = Restore();
    // This is set even when the scan was not running, so the destructor never restores to a device
    // that has gone.
    deviceGone_ = true;
    if (!running)
        return;
    observer_.Restored(restore);
    End(CalibrationEnd::DeviceClosed);
}
