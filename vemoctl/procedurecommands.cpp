// vemoctl background and calibrate: the measurement procedures of the
// program's Tools menu, counted by the same core, shown as progress lines.
#include <chrono>
#include <functional>
#include <thread>
#include <wx/translation.h>

#include "commands.h"
#include "console.h"
#include "devicelink.h"
#include "device/vemo/detectorkind.h"
#include "device/vemo/systemparameters.h"
#include "procedures/applyresult.h"
#include "procedures/qcrecord.h"
#include "util/exceptiontext.h"
#include "procedures/backgroundmeasurement.h"
#include "procedures/energycalibration.h"
#include "procedures/liveprocedure.h"
#include "procedures/sessioncalibrationdevice.h"
#include "util/wruntimeerror.h"

namespace {

using Clock = std::chrono::steady_clock;

// After Ctrl-C the procedure stops at the next record; a device that sends
// none any more must not hold the tool: the procedure's end then follows
// without it (the calibration's handler restores as it goes).
constexpr std::chrono::seconds kStopGrace{2};

// Ticks the session on the main window's cadence while the procedure runs.
// Records that queued up while the tool was held up are taken at once, each
// fed on its own, so that a busy machine never drops the device's records.
void RunProcedure(DeviceSession& session, const std::function<bool()>& running) {
    Clock::time_point next = Clock::now();
    Clock::time_point giveUp = Clock::time_point::max();
    while (running()) {
        if (Console::StopRequested() && giveUp == Clock::time_point::max())
            giveUp = Clock::now() + kStopGrace;
        if (Clock::now() >= giveUp)
            return;
        while (session.Tick().status && running()) {
        }
        next += std::chrono::milliseconds(DeviceSession::kTickMs);
        std::this_thread::sleep_until(next);
    }
}

void DescribeAccept(wxCmdLineParser& parser, const wxString& what) {
    parser.AddSwitch("", "accept", what);
}

// --- background ---------------------------------------------------------

wxString ChannelLine(const wxString& label, const BackgroundResult& result, int channel) {
    return wxString::Format("%s %s %s", label, BackgroundRateText(result.rate[channel]),
                            BackgroundUncertaintyText(result.uncertainty[channel]))
        .Trim();
}

class BackgroundLine : public BackgroundObserver {
public:
    bool AbortRequested() const override { return Console::StopRequested(); }
    void ShowProgress(const BackgroundResult& result, int) override {
        if (result.seconds <= 0)
            return;
        Console::Out(wxString::Format("%5.1f s   A: %u %s, %s %s   B: %u %s, %s %s\n", result.seconds,
                                      result.counts[0], _("counts"), BackgroundRateText(result.rate[0]),
                                      BackgroundUncertaintyText(result.uncertainty[0]), result.counts[1],
                                      _("counts"), BackgroundRateText(result.rate[1]),
                                      BackgroundUncertaintyText(result.uncertainty[1])));
    }
    void Complete(const BackgroundResult& result) override {
        Console::Out(_("Complete.") + "\n" + ChannelLine(_("Channel A:"), result, 0) + "\n" +
                     ChannelLine(_("Channel B:"), result, 1) + "\n");
    }
    void End() override {}
};

wxString BackgroundSummary() {
    return _("measure the background count rates (remove any radiation source first)");
}

void DescribeBackground(wxCmdLineParser& parser) {
    DescribeAccept(parser, _("store the rates as the channels' background in the device"));
}

// The lab's QC history takes every completed procedure; a history that cannot
// be written is told, but the result stands.
template <class Body>
void Record(Body record) {
    try {
        record();
    } catch (...) {
        Console::Err(CurrentExceptionText(_("The QC history was not written: %s")) + "\n");
    }
}

void OnBackgroundCompleted(DeviceSession& session, const BackgroundResult& result, bool accepted) {
    if (accepted) {
        StoreBackground(session, result);
        Console::Out(_("The background was stored in the device.") + "\n");
    } else {
        Console::Out(_("Nothing was written to the device (--accept stores the background).") + "\n");
    }
    Record([&] { RecordBackground(session, result, accepted); });
}

int RunBackground(const GlobalOptions& options, const wxCmdLineParser& parser) {
    DeviceSession session;
    OpenSession(session, options.Settings());
    BackgroundLine line;
    BackgroundMeasHandler handler(line);
    {
        const LiveFeed feed(session, handler);
        RunProcedure(session, [&handler] { return handler.GetState() == BackgroundMeasHandler::State::Counting; });
    }
    if (handler.GetState() != BackgroundMeasHandler::State::Complete)
        throw wruntime_error(_("The background measurement was aborted; nothing was written to the device."));
    OnBackgroundCompleted(session, handler.Result(), parser.Found("accept"));
    session.Drop();
    return kExitOk;
}

// --- calibrate ----------------------------------------------------------

class CalibrationLine : public EnergyCalObserver {
public:
    bool AbortRequested() const override { return Console::StopRequested(); }
    void SetProgress(int) override {}
    void AddPoint(const ScanPoint& point) override {
        Console::Out(wxString::Format("%7.1f V   %6.0f %s\n", point.voltage, point.counts, _("counts")));
    }
    void Complete(const CalibrationResult& result) override {
        result_ = result;
        Console::Out(wxString::Format(_("Complete. Optimum HV found at %1.1lfV."), result.optimum) + "\n");
    }
    void End(CalibrationEnd why, const wxString& text) override {
        why_ = why;
        text_ = CalibrationEndText(why, text);
    }

    const CalibrationResult& Result() const { return result_; }
    wxString EndText() const {
        return why_ == CalibrationEnd::Aborted
                   ? _("The energy calibration was aborted; energy window and detector voltage are restored.")
                   : text_;
    }

private:
    CalibrationResult result_;
    CalibrationEnd why_ = CalibrationEnd::Aborted;
    wxString text_;
};

wxString CalibrateSummary() {
    return _("find the detector voltage for a calibration isotope's photo peak");
}

void DescribeCalibrate(wxCmdLineParser& parser) {
    parser.AddOption("", "energy", _("the isotope's photo peak in keV, e.g. 662 (Cs137) or 511 (F18)"),
                     wxCMD_LINE_VAL_STRING, wxCMD_LINE_OPTION_MANDATORY);
    DescribeAccept(parser, _("apply the optimum as the detector voltage and store it in the device"));
}

int CalibrationEnergy(const wxCmdLineParser& parser) {
    wxString text;
    parser.Found("energy", &text);
    const wxString problem = CheckFieldValue(kCalibrationEnergyLimit, 0, text);
    if (!problem.empty())
        throw UsageError(_("Energy [keV]:") + " " + problem);
    long energy = 0;
    text.ToLong(&energy);
    return static_cast<int>(energy);
}

// The device must be able to scan: a head with a photo peak, a voltage high
// enough to start from.
double CalibrationVoltage(const DeviceSession& session) {
    if (!Vemo::DetectorKindOf(session.DetectorType()).energyCalibration)
        throw wruntime_error(_("The detector head of this device cannot be calibrated."));
    const double voltage = session.SystemParameters().highVoltage;
    if (voltage < kMinCalibrationVoltage)
        throw wruntime_error(_("Detector voltage too low!\n\nSet the detector voltage above 100V to allow an energy "
                               "calibration."));
    return voltage;
}

void OnCalibrationCompleted(DeviceSession& session, const CalibrationResult& result, bool accepted) {
    if (accepted) {
        ApplyCalibration(session, result);
        Console::Out(_("The optimum was applied as the detector voltage and stored in the device.") + "\n");
    } else {
        Console::Out(_("Nothing was written to the device (--accept applies the optimum).") + "\n");
    }
    Record([&] { RecordCalibration(session, result, accepted); });
}

int RunCalibrate(const GlobalOptions& options, const wxCmdLineParser& parser) {
    const int energy = CalibrationEnergy(parser);
    DeviceSession session;
    OpenSession(session, options.Settings());
    const EnergyCalSettings settings = EnergyCalSettings::Around(CalibrationVoltage(session), energy, 2);
    SessionCalibrationDevice device(session);
    CalibrationLine line;
    CalibrationResult result;
    bool complete = false;
    {
        EnergyCalHandler handler(settings, device, line);
        {
            const LiveFeed feed(session, handler);
            RunProcedure(session, [&handler] {
                return handler.GetState() == EnergyCalHandler::State::Settling ||
                       handler.GetState() == EnergyCalHandler::State::Counting;
            });
        }
        complete = handler.GetState() == EnergyCalHandler::State::Complete;
        if (complete)
            result = line.Result();
    }
    if (!complete)
        throw wruntime_error(line.EndText());
    OnCalibrationCompleted(session, result, parser.Found("accept"));
    session.Drop();
    return kExitOk;
}

}  // namespace

const Command& BackgroundCommand() {
    static const Command command{"background", BackgroundSummary, DescribeBackground, RunBackground};
    return command;
}

const Command& CalibrateCommand() {
    static const Command command{"calibrate", CalibrateSummary, DescribeCalibrate, RunCalibrate};
    return command;
}
