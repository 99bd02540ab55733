#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "session/countring.h"
#include "session/ratesmoother.h"
#include "session/watchdogcadence.h"
#include "device/opparameters.h"
#include "device/writeplan.h"
#include "util/noncopyable.h"

struct CommSettings;
namespace Vemo {
class Box;
class SystemParameters;
}

// The device session: the connected device and what is live about it. It
// connects to the device a probe has found, keeps its watchdog armed, turns
// the live records into count rates once a second and closes the device.
//
// Thread contract: one thread owns the session (the desktop program's main
// thread, the command-line tool's only thread) and makes every call. The
// device object behind it has its own protocol thread, reached only through
// the device's blocking calls and its live-data queue; nothing here is called
// back from another thread.
struct WriteReport;

class DeviceSession : private noncopyable {
public:
    // The live tick's period: with "SR" 10 one record arrives per 0.1 s, so a
    // tick every 50 ms takes each record before the next arrives.
    static constexpr int kTickMs = 50;
    // The device accepts a new connection only a while after the probe's closed.
    static constexpr unsigned kReconnectPauseMs = 500;

    // The count rates of one second (ten records), in counts per second.
    struct Rates {
        double channel[2] = {0, 0};  // A, B: dead-time corrected, smoothed, background subtracted
        double input = 0;            // input channel (CNTI1), dead-time corrected
        int32_t status = 0;          // status word of the tenth record
        // What the rates rest on: the ten-record sums (A, B, input), the
        // dead-time factor d applied to them, and one standard deviation of
        // each shown rate from the counts the smoothing averages.
        double counts[3] = {0, 0, 0};
        double deadTimeFactor = 1.0;
        double sigma[2] = {0, 0};
    };
    // What one tick found: nothing, a record (its status word), and with
    // every tenth record the rates.
    struct TickResult {
        std::optional<int32_t> status;
        std::optional<Rates> rates;
    };

    // Whether the device sends live data: the desktop program and the live
    // commands want it; reading and writing parameters needs none.
    enum class Live { On, Off };

    DeviceSession();
    ~DeviceSession();

    // Connects to the device a probe has just found with these settings:
    // waits for the device to accept again, builds the device object, reads
    // the firmware and FPGA revisions, switches diagnostics and live data on,
    // reads the parameters and logs the detector. Any previous device is
    // dropped first. On failure the device is dropped and the exception goes on.
    void Connect(const CommSettings& settings, Live live = Live::On);
    // Re-reads the system and operational parameters; takes the detector
    // type, the dead time and the channel parameters from them.
    void RefreshState();
    // "!INIT", live data on again, and the state re-read.
    void InitDevice();
    // Diagnostics and live data on once more, as at the connect: a device
    // that stopped sending (its live data switched off from another link)
    // sends again. The rates start afresh.
    void RestartLiveData();

    // Writes. Each throws without a device. Every value is checked against
    // its row's limits (fieldlimit.h) before anything is sent: one outside
    // them throws wruntime_error naming it, and nothing of that write goes
    // out. A write is one change (RunWrite, devicewrite.h): when the device
    // refuses a value or an exchange fails part way, what was sent is put
    // back while the device answers, and WriteFailed says why and what the
    // device holds. The program's copies (SystemParameters,
    // ChannelParameters) then hold what the device holds; where answers were
    // lost they are read from the device again (at once, else before the
    // next write). The device stays.
    //
    // Sends the changed system parameters with their "SAVE"; the rates use
    // the new dead time from then on.
    void WriteSystemParameters(const Vemo::SystemParameters& parameters);
    // Takes the channel parameters (with the head's rules, see
    // ChannelParameters) for the rates and the display, then sends every
    // value with "SAVE" 2 and 4.
    void WriteChannelParameters(const OpParameters& parameters);
    // Both as one change (either may be null): the system parameters first.
    void WriteSettings(const Vemo::SystemParameters* system, const OpParameters* channels);
    // The background of both channels (counts per second) into the channel
    // parameters read from the device, written as above.
    void WriteBackground(double channelA, double channelB);
    // DETVOLT, then "SAVE" 2 and 4, as one change: an accepted calibration.
    void ApplyHighVoltage(double volts);
    // DETVOLT only, not saved: the calibration steps through voltages.
    void SetHighVoltage(double volts);
    // "SAVE" 2 and 4: what was set is kept over a restart.
    void SaveSettings();
    // Channel A's energy window (LLCHA, ULCHA, keV) as the device has it now,
    // and set without saving: the calibration narrows it for its scan.
    void ReadEnergyWindowA(int32_t& lower, int32_t& upper);
    void SetEnergyWindowA(int32_t lower, int32_t upper);
    // Drops the live records queued so far: a measurement starting now counts
    // only the records that arrive after its start.
    void SkipQueuedRecords();
    // One live tick. Without a device it does nothing. Copies a write left
    // unsure of the device are read again first. On a failure the
    // device's listeners are told it closes (while it may still answer),
    // then the device is dropped and the exception goes on.
    TickResult Tick();
    // Closes the device (diagnostics, live data and watchdog off, protocol
    // thread stopped); the session is then without device.
    void Drop();

    bool IsConnected() const { return device_ != nullptr; }
    Vemo::Box* Device() const { return device_.get(); }
    int DetectorType() const { return detectorType_; }
    int32_t FirmwareVersion() const;
    // The device's system parameters as last read or written; throws without a device.
    const Vemo::SystemParameters& SystemParameters() const;
    double DeadTime() const { return deadTime_; }  // seconds
    // The channel parameters the rates are computed with (smoothing,
    // background) and that the program shows and saves: on heads whose two
    // outputs are always on, both channels are enabled whatever the device said.
    const OpParameters& ChannelParameters() const { return params_; }
    // Forgets the last records and rates: a new measurement starts.
    void ResetLive();

    // One second's rates from its ten-record sums: dead-time corrected with
    // the dead time (seconds), smoothed and background-subtracted with the
    // channel parameters; the smoothers keep the seconds averaged.
    static Rates RatesOfSecond(const CountRing::Sums& perSecond, int32_t status, double deadTime,
                               const OpParameters& channels, RateSmoother (&smoothing)[2]);

private:
    Vemo::Box& RequireDevice() const;
    void WriteChannels(const std::map<std::string, int32_t>& present, const OpParameters& parameters);
    // After a write: the copies take what the device holds now.
    void Resync(const WriteReport& report);
    void RefreshIfStale();
    // whole: the change went through as a whole.
    void TakeSystem(const Vemo::SystemParameters& next, const WriteReport& report, bool whole);
    void TakeChannels(const WriteReport& report);

    std::unique_ptr<Vemo::Box> device_;
    WatchdogCadence watchdog_;
    double deadTime_ = 0.0;
    int detectorType_ = 0;
    OpParameters params_;
    // The channel settings as the device holds them, by device name: what a
    // failed write puts back.
    std::map<std::string, int32_t> deviceChannels_;
    // A write lost answers: the copies may not be what the device holds.
    bool stale_ = false;
    CountRing counts_;
    RateSmoother smoothing_[2];
};
