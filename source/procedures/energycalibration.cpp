#include "procedures/energycalibration.h"

#include <exception>
#include <wx/translation.h>

#include "util/exceptiontext.h"
#include "util/log.h"

namespace {


}  // namespace

wxString CalibrationEndText(CalibrationEnd why, const wxString& detail) {
    switch (why) {
    case CalibrationEnd::Failed:
        return _("The energy calibration failed.") + wxT("\n\n") + detail;
    case CalibrationEnd::RestoreFailed:
        return _("The energy window and the detector voltage from before the calibration could not be restored. "
                 "Check them in the parameters.") +
               wxT("\n\n") + detail;
    case CalibrationEnd::Aborted:
    case CalibrationEnd::DeviceClosed:
        break;
    }
    return wxString();
}

const std::vector<CalibrationIsotope>& CalibrationIsotopes() {
    static const std::vector<CalibrationIsotope> isotopes = {{"Cs137", 662}, {"F18", 511}};
    return isotopes;
}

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
    savedVoltage_ = device_.HighVoltage();
    device_.ReadWindow(savedLowerLevel_, savedUpperLevel_);
    try {
        device_.SetWindow(settings_.energy - kWindowHalfWidth, settings_.energy + kWindowHalfWidth);
        voltage_ = settings_.startVoltage;
        device_.SetHighVoltage(voltage_);
    } catch (...) {
        // The destructor does not run for a half-made handler: put back what
        // may already have been changed, then report the first error.
        try {
            Restore();
        } catch (...) {
        }
        throw;
    }
    count_ = -kFirstSettleExtra;
    observer_.SetProgress(0);
}

EnergyCalHandler::~EnergyCalHandler() {
    if (restored_ || deviceGone_)
        return;
    try {
        Restore();
    } catch (...) {
        VEMO_LOG("energycal", "EnergyCalHandler::~EnergyCalHandler")("Restoring the device failed: %s",
                                                                 CurrentExceptionText("%s"));
    }
}

void EnergyCalHandler::Restore() {
    // The voltage goes back even when the window does not: each is tried,
    // and the first error goes on.
    std::exception_ptr failure;
    try {
        device_.SetWindow(savedLowerLevel_, savedUpperLevel_);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        device_.SetHighVoltage(savedVoltage_);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    restored_ = true;
}

EnergyCalHandler::State EnergyCalHandler::Feed(const Vemo::ActualData& record) {
    if (!Running())
        return state_;
    if (observer_.AbortRequested()) {
        VEMO_LOG("energycal", "EnergyCalHandler::OnUpdate")("Energy calibration aborted by user");
        Finish(false);
        return state_;
    }
    ++count_;
    counts_ += record.countA;
    if (state_ == State::Settling) {
        if (count_ >= kSettleRecords) {
            state_ = State::Counting;
            counts_ = 0;
            count_ = 0;
        }
        return state_;
    }
    if (count_ < settings_.countTime * 10)
        return state_;
    RecordPoint();
    return state_;
}

void EnergyCalHandler::RecordPoint() {
    const ScanPoint point{voltage_, static_cast<double>(counts_)};
    points_.push_back(point);
    observer_.AddPoint(point);
    if (voltage_ >= settings_.stopVoltage) {
        Finish(true);
        return;
    }
    observer_.SetProgress(static_cast<int>((voltage_ - settings_.startVoltage) /
                                           (settings_.stopVoltage - settings_.startVoltage) * 100));
    const double next = voltage_ + settings_.step;
    if (next > kMaxCalibrationVoltage) {
        Finish(true);
        return;
    }
    voltage_ = next;
    device_.SetHighVoltage(voltage_);
    state_ = State::Settling;
    count_ = 0;
}

void EnergyCalHandler::Finish(bool complete) {
    try {
        Restore();
    } catch (...) {
        // The device still has the calibration window: the user must hear of
        // it rather than be left with a dialog that waits for nothing.
        const wxString error = CurrentExceptionText("%s");
        VEMO_LOG("energycal", "EnergyCalHandler::Finish")("Restoring the device failed: %s", error);
        End(CalibrationEnd::RestoreFailed, error);
        return;
    }
    if (!complete) {
        VEMO_LOG("energycal", "EnergyCalHandler::Finish")("Energy calibration aborted");
        End(CalibrationEnd::Aborted);
        return;
    }
    VEMO_LOG("energycal", "EnergyCalHandler::Finish")("Energy calibration complete");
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

void EnergyCalHandler::End(CalibrationEnd why, const wxString& text) {
    state_ = State::Ended;
    observer_.End(why, text);
}

void EnergyCalHandler::OnDeviceClosed() {
    deviceGone_ = true;
    if (Running())
        End(CalibrationEnd::DeviceClosed);
}
