#pragma once

#include <cstdint>
#include <vector>
#include <wx/string.h>

#include "device/fieldlimit.h"
#include "procedures/hvscan.h"
#include "procedures/liveprocedure.h"

// The calibration energies the user may choose, in keV.
constexpr FieldLimit kCalibrationEnergyLimit = FixedLimit(10, 1500);
// Below this detector voltage (V) there is no photo peak worth scanning.
constexpr double kMinCalibrationVoltage = 100.0;
// The scan never sets a higher voltage (V), whatever the present one.
constexpr double kMaxCalibrationVoltage = 1200.0;

// Empty when the energy (keV) is one the user may choose; else the text the
// calibration dialog shows for it.
wxString CheckCalibrationEnergy(int energy);

// The calibration isotopes offered by name, in the order the user sees them;
// any other energy is typed.
struct CalibrationIsotope {
    const char* name;
    int energy;  // keV, the photo peak
};
const std::vector<CalibrationIsotope>& CalibrationIsotopes();

// How the scan runs.
struct EnergyCalSettings {
    int energy = 662;           // keV, the isotope's photo peak
    int countTime = 2;          // seconds counted per step
    int step = 2;               // volts per step
    double startVoltage = 0.0;  // volts
    double stopVoltage = 0.0;   // volts

    // The scan from 90 % to 120 % of the present voltage.
    static EnergyCalSettings Around(double presentVoltage, int energy, int countTime);
};

// A completed calibration: the scan and the voltage it suggests.
struct CalibrationResult {
    int energy = 0;                // keV
    double previousVoltage = 0.0;  // volts, before the scan
    double optimum = 0.0;          // volts
    std::vector<ScanPoint> points;
    size_t centroidFirst = 0;      // the points [first, end) the optimum was weighed from
    size_t centroidEnd = 0;
};

// Channel A's window for a scan at this energy: kWindowHalfWidth either
// side, kept inside the range the device's levels take (a lower level below
// 0 would be refused and the scan could never start).
struct LevelWindow {
    int32_t lower;
    int32_t upper;
};
LevelWindow CalibrationWindow(int energy);

// Why a calibration ended without a result.
enum class CalibrationEnd {
    Aborted,        // the user stopped it (the restore report tells what was put back)
    Failed,         // the scan held no usable photo peak; the detail says why
    DeviceClosed,   // the device has gone; the restore report says what was put back first
    RestoreFailed,  // the scan ended, but window or voltage could not be put back
    DeviceError,    // the device refused a step of the scan; the detail is its error
    StepFailed,     // a step's answer was garbled or missing; the detail is the error
};

// What putting window and voltage back achieved, each on its own.
struct RestoreReport {
    bool attempted = false;  // false: the device had gone, nothing was tried
    bool window = false;     // LLCHA and ULCHA as before the scan
    bool voltage = false;    // DETVOLT as before the scan
    wxString error;          // the first failure, empty when there was none

    bool Complete() const { return attempted && window && voltage; }
};

// What was put back and what was not, in the user's words; a failure is
// never called restored.
wxString RestoreText(const RestoreReport& restore);
// What the user is told when a calibration ended without a result: why it
// ended, the detail, and what was restored.
wxString CalibrationEndText(CalibrationEnd why, const wxString& detail, const RestoreReport& restore);

// What the calibration changes on the device. The session provides it
// (SessionCalibrationDevice); tests put a recorder in its place.
class CalibrationDevice {
public:
    virtual ~CalibrationDevice() = default;
    virtual double HighVoltage() = 0;  // as the program holds it, not read from the device
    virtual void ReadWindow(int32_t& lower, int32_t& upper) = 0;  // channel A, keV
    virtual void SetWindow(int32_t lower, int32_t upper) = 0;    // lower level first
    virtual void SetHighVoltage(double volts) = 0;
    // False once the device has gone: nothing can be put back then.
    virtual bool Available() const { return true; }
};

// Where the calibration reports; the progress dialog and vemoctl's progress
// line. Called on the thread that feeds the records.
class EnergyCalObserver {
public:
    virtual ~EnergyCalObserver() = default;
    virtual bool AbortRequested() const = 0;
    virtual void SetProgress(int percent) = 0;
    // Each measured step, in scan order.
    virtual void AddPoint(const ScanPoint& point) = 0;
    // The scan has ended with a result; the user now accepts or declines it.
    virtual void Complete(const CalibrationResult& result) = 0;
    // Window and voltage were put back (or could not be): called once, when
    // the scan ends or the device has gone, before End or Complete.
    virtual void Restored(const RestoreReport&) {}
    // Ended without a result; the detail tells why (empty for Aborted and
    // DeviceClosed). CalibrationEndText makes the user's message of it.
    virtual void End(CalibrationEnd why, const wxString& detail) = 0;
};

// Scans the detector voltage with channel A's window around the calibration
// energy, one step per countTime seconds after 0.6 s of settling, and finds
// the photo peak's centre. The device carries the calibration window and the
// stepped voltages only until the scan ends or the handler is destroyed.
class EnergyCalHandler : public LiveProcedure {
public:
    static constexpr int kWindowHalfWidth = 30;  // keV
    // Records discarded after a voltage step (0.6 s); the first settling lasts
    // 1.6 s as the supply starts from wherever it was.
    static constexpr int kSettleRecords = 6;
    static constexpr int kFirstSettleExtra = 10;

    enum class State { Settling, Counting, Complete, Ended };

    // Saves window and voltage, sets the calibration window and the start
    // voltage. A window that could not be put back afterwards is refused
    // before anything is changed; when a device error stops the set-up, what
    // was changed is put back and the error goes on to the caller
    // (wruntime_error), saying what was restored.
    EnergyCalHandler(const EnergyCalSettings& settings, CalibrationDevice& device, EnergyCalObserver& observer);
    // Puts window and voltage back if the scan did not, unless the device has gone.
    ~EnergyCalHandler() override;

    // One live record. A failure of the next voltage step (a refusal, a
    // garbled answer, a time-out) ends the scan with DeviceError or
    // StepFailed after window and voltage were put back as far as the
    // device still answers.
    State Feed(const Vemo::ActualData& record);
    // Ends a running scan now as an abort does at the next record: for a
    // caller whose device sends no records any more.
    void Abort();
    State GetState() const { return state_; }
    const std::vector<ScanPoint>& Points() const { return points_; }

    void OnRecord(const Vemo::ActualData& record) override { Feed(record); }
    void OnDeviceClosed() override;

private:
    bool Running() const { return state_ == State::Settling || state_ == State::Counting; }
    void RecordPoint();
    void Step();
    void StepFailed(CalibrationEnd why);
    void Finish(bool complete);
    RestoreReport Restore();
    void End(CalibrationEnd why, const wxString& detail = wxString());

    EnergyCalSettings settings_;
    CalibrationDevice& device_;
    EnergyCalObserver& observer_;
    std::vector<ScanPoint> points_;
    double savedVoltage_ = 0.0;
    int32_t savedLowerLevel_ = 0;
    int32_t savedUpperLevel_ = 0;
    double voltage_ = 0.0;
    int count_ = 0;
    uint32_t counts_ = 0;
    State state_ = State::Settling;
    bool restored_ = false;
    bool deviceGone_ = false;
};
