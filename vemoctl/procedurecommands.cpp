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
#include "procedures/backgroundmeasurement.h"
#include "procedures/calibrationsettings.h"
#include "procedures/energycalibration.h"
#include "procedures/liveprocedure.h"
#include "procedures/qcrecord.h"
#include "procedures/sessioncalibrationdevice.h"
#include "util/exceptiontext.h"
#include "util/usersettings.h"
#include "util/programnames.h"
#include "util/wruntimeerror.h"

namespace {

using Clock = std::chrono::steady_clock;

// After Ctrl-C the procedure stops at the next record; a device that sends
// none any more must not hold the tool: giveUp then ends the procedure
// without it (the calibration restores and says what it restored).
constexpr std::chrono::seconds kStopGrace{2};

// Ticks the session on the main window's cadence while the procedure runs.
// Records that queued up while the tool was held up are taken at once, each
// fed on its own, so that a busy machine never drops the device's records.
void RunProcedure(DeviceSession& session, const std::function<bool()>& running, const std::function<void()>& giveUp) {
    Clock::time_point next = Clock::now();
    Clock::time_point giveUpAt = Clock::time_point::max();
    while (running()) {
        if (Console::StopRequested() && giveUpAt == Clock::time_point::max())
            giveUpAt = Clock::now() + kStopGrace;
        if (Clock::now() >= giveUpAt) {
            giveUp();
            return;
        }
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

// The user's choice carried out and recorded: a QC history that cannot be
// written is told, but the result stands; an accepted result the device
// does not hold is the command's failure.
void Conclude(const Conclusion& conclusion, const wxString& done) {
    if (!conclusion.historyFailure.empty())
        Console::Err(conclusion.historyFailure + "\n");
    if (!conclusion.failure.empty())
        throw wruntime_error(conclusion.failure);
    Console::Out(done + "\n");
}

int RunBackground(const GlobalOptions& options, const wxCmdLineParser& parser) {
    DeviceSession session;
    OpenSession(session, options.Settings());
    const QcRecorder recorder(session, Lab::QcEntry::Kind::Background);
    BackgroundLine line;
    BackgroundMeasHandler handler(line);
    {
        const LiveFeed feed(session, handler);
        // Nothing to put back: the measurement only counts.
        RunProcedure(
            session, [&handler] { return handler.GetState() == BackgroundMeasHandler::State::Counting; }, [] {});
    }
    if (handler.GetState() != BackgroundMeasHandler::State::Complete)
        throw wruntime_error(_("The background measurement was aborted; nothing was written to the device."));
    const bool accepted = parser.Found("accept");
    Conclude(ConcludeBackground(session, recorder, handler.Result(), accepted),
             accepted ? _("The background was stored in the device.")
                      : _("Nothing was written to the device (--accept stores the background)."));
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
    void Restored(const RestoreReport& restore) override { restore_ = restore; }
    void End(CalibrationEnd why, const wxString& detail) override {
        text_ = CalibrationEndText(why, detail, restore_);
    }

    const CalibrationResult& Result() const { return result_; }
    // Why the scan ended and what was restored; empty while it has not ended.
    const wxString& EndText() const { return text_; }

private:
    CalibrationResult result_;
    RestoreReport restore_;
    wxString text_;
};

wxString CalibrateSummary() {
    return _("find the detector voltage for a calibration isotope's photo peak");
}

// A step counts for whole seconds; more than a minute per step would keep a
// scan of a hundred steps going for hours.
constexpr FieldLimit kCountTimeLimit = FixedLimit(1, 60);

void DescribeCalibrate(wxCmdLineParser& parser) {
    parser.AddOption("", "energy",
                     _("the isotope's photo peak in keV, e.g. 662 (Cs137) or 511 (F18); default: the energy last "
                       "confirmed in the program"),
                     wxCMD_LINE_VAL_STRING);
    parser.AddOption("", "isotope", _("the calibration isotope by name: Cs137 or F18 (instead of --energy)"),
                     wxCMD_LINE_VAL_STRING);
    parser.AddOption("", "count-time",
                     _("seconds counted per voltage step; default: the program's setting (2 s unless changed)"),
                     wxCMD_LINE_VAL_STRING);
    DescribeAccept(parser, _("apply the optimum as the detector voltage and store it in the device"));
}

// A number option checked as the dialog checks its field.
int CheckedNumber(const wxCmdLineParser& parser, const char* option, const FieldLimit& limit, const wxString& label) {
    wxString text;
    parser.Found(option, &text);
    const wxString problem = CheckFieldValue(limit, 0, text);
    if (!problem.empty())
        throw UsageError(label + " " + problem);
    long value = 0;
    text.ToLong(&value);
    return static_cast<int>(value);
}

int IsotopeEnergy(const wxString& name) {
    for (const CalibrationIsotope& isotope : CalibrationIsotopes())
        if (name.CmpNoCase(isotope.name) == 0)
            return isotope.energy;
    throw UsageError(wxString::Format(_("Unknown isotope %s: --isotope takes Cs137 or F18."), name));
}

// The settings the program's window would take (the user settings store),
// with the command line's overrides. The tool only reads the store.
CalibrationDefaults CalibrationChoice(const wxCmdLineParser& parser) {
    const std::unique_ptr<wxConfigBase> store = OpenUserSettingsStore();
    CalibrationDefaults choice = ReadCalibrationDefaults(store.get());
    wxString isotope;
    const bool byName = parser.Found("isotope", &isotope);
    if (byName && parser.Found("energy"))
        throw UsageError(_("Give either --energy or --isotope, not both."));
    if (byName)
        choice.energy = IsotopeEnergy(isotope);
    if (parser.Found("energy"))
        choice.energy = CheckedNumber(parser, "energy", kCalibrationEnergyLimit, _("Energy [keV]:"));
    if (parser.Found("count-time"))
        choice.countTime = CheckedNumber(parser, "count-time", kCountTimeLimit, "--count-time:");
    // The stored energy is checked as the dialog checks it when it opens on it.
    const wxString problem = CheckCalibrationEnergy(choice.energy);
    if (!problem.empty())
        throw wruntime_error(wxString::Format(_("The calibration energy in the program's settings (%d keV) is one "
                                                "the calibration dialog refuses: %s\n\nGive --energy or --isotope."),
                                              choice.energy, problem));
    return choice;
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

// Scans until the handler has ended. When the device goes (the session drops
// it), the error is told together with what the scan could not put back.
void RunScan(DeviceSession& session, EnergyCalHandler& handler, const CalibrationLine& line) {
    const LiveFeed feed(session, handler);
    try {
        RunProcedure(
            session,
            [&handler] {
                return handler.GetState() == EnergyCalHandler::State::Settling ||
                       handler.GetState() == EnergyCalHandler::State::Counting;
            },
            [&handler] { handler.Abort(); });
    } catch (...) {
        if (line.EndText().empty())
            throw;
        throw wruntime_error(CurrentExceptionText("%s") + "\n\n" + line.EndText());
    }
}

int RunCalibrate(const GlobalOptions& options, const wxCmdLineParser& parser) {
    const CalibrationDefaults choice = CalibrationChoice(parser);
    DeviceSession session;
    OpenSession(session, options.Settings());
    const EnergyCalSettings settings =
        EnergyCalSettings::Around(CalibrationVoltage(session), choice.energy, choice.countTime);
    const QcRecorder recorder(session, Lab::QcEntry::Kind::Calibration);
    SessionCalibrationDevice device(session);
    CalibrationLine line;
    CalibrationResult result;
    bool complete = false;
    {
        EnergyCalHandler handler(settings, device, line);
        RunScan(session, handler, line);
        complete = handler.GetState() == EnergyCalHandler::State::Complete;
        if (complete)
            result = line.Result();
    }
    if (!complete)
        throw wruntime_error(line.EndText());
    const bool accepted = parser.Found("accept");
    Conclude(ConcludeCalibration(session, recorder, result, accepted),
             accepted ? _("The optimum was applied as the detector voltage and stored in the device.")
                      : _("Nothing was written to the device (--accept applies the optimum)."));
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
