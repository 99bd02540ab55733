#include "session/devicesession.h"

#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>

#include "connect/commsettings.h"
#include "device/channelfields.h"
#include "device/scaling.h"
#include "device/vemo/actualdata.h"
#include "device/vemo/box.h"
#include "device/vemo/detectorkind.h"
#include "device/vemo/systemparameters.h"
#include "session/devicewrite.h"
#include "util/log.h"
#include "util/wruntimeerror.h"

namespace {

// The session is the one way to the device's settings, so the rows' limits
// are kept here whatever command asks: a procedure or a script cannot send
// what the dialogs would refuse.
void Refuse(const wxString& refused) {
    if (!refused.empty())
        throw wruntime_error(refused);
}

// Live data switched on before a long parameter read would outlast the
// record queue on a slow link; the records of that time belong to no tick.
class LiveDataDropped {
public:
    explicit LiveDataDropped(Vemo::Box& device) : device_(device) { device_.DiscardLiveData(true); }
    ~LiveDataDropped() { device_.DiscardLiveData(false); }
    LiveDataDropped(const LiveDataDropped&) = delete;
    LiveDataDropped& operator=(const LiveDataDropped&) = delete;

private:
    Vemo::Box& device_;
};

}  // namespace

DeviceSession::DeviceSession() = default;

DeviceSession::~DeviceSession() = default;

void DeviceSession::Connect(const CommSettings& settings, Live live) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kReconnectPauseMs));
    try {
        Drop();
        device_ = std::make_unique<Vemo::Box>(settings.CreateConnection());
        const LiveDataDropped dropped(*device_);
        device_->ReadFirmwareVersion();
        if (live == Live::On) {
            device_->SetDiag(1);
            device_->SetSR(10);
        }
        RefreshState();
        // Logged under the main window's name: log readers look for it there.
        VEMO_LOG("mainframe", "MainFrame::InitDevices")("Detector found: %s",
                                                        device_->GetDetectorDescription());
    } catch (...) {
        Drop();
        throw;
    }
    ResetLive();
}

void DeviceSession::RefreshState() {
    if (!device_)
        return;
    device_->ReadSystemParameters();
    detectorType_ = device_->GetDetectorType();
    const Vemo::SystemParameters* parameters = device_->GetSystemParameters();
    deadTime_ = parameters ? parameters->deadTime * 1e-6 : 0.0;
    deviceChannels_ = device_->ReadChannelValues();
    params_ = Vemo::WithFixedOutputs(Vemo::DetectorKindOf(detectorType_), device_->OpParametersOf(deviceChannels_));
    stale_ = false;
}

Vemo::Box& DeviceSession::RequireDevice() const {
    if (!device_)
        throw std::logic_error("no device in the session");
    return *device_;
}

int32_t DeviceSession::FirmwareVersion() const {
    return RequireDevice().GetFirmwareVersion();
}

const Vemo::SystemParameters& DeviceSession::SystemParameters() const {
    return *RequireDevice().GetSystemParameters();
}

void DeviceSession::WriteSystemParameters(const Vemo::SystemParameters& parameters) {
    WriteSettings(&parameters, nullptr);
}

void DeviceSession::WriteChannelParameters(const OpParameters& parameters) {
    WriteSettings(nullptr, &parameters);
}

// A write whose answers were lost leaves the copies unsure of what the
// device holds: they are read again at once, or, where the link does not
// answer well enough for that, before the next write.
void DeviceSession::Resync(const WriteReport& report) {
    if (!report.Names(WriteReport::Outcome::Uncertain).empty())
        stale_ = true;
    try {
        RefreshIfStale();
    } catch (const std::exception&) {
        // still stale: the next write reads the device first
    }
}

void DeviceSession::RefreshIfStale() {
    if (stale_)
        RefreshState();
}

void DeviceSession::WriteSettings(const Vemo::SystemParameters* system, const OpParameters* channels) {
    Vemo::Box& device = RequireDevice();
    RefreshIfStale();
    OpParameters taken;
    if (system)
        Refuse(Vemo::CheckSystemChanges(*system, SystemParameters(), FirmwareVersion()));
    if (channels) {
        taken = Vemo::WithFixedOutputs(Vemo::DetectorKindOf(detectorType_), *channels);
        Refuse(CheckChannelValues(taken, FirmwareVersion()));
    }
    WritePlan plan = system ? device.SystemWritePlan(*system) : WritePlan();
    const size_t systemSteps = plan.size();
    if (channels) {
        const WritePlan channelPlan = device.ChannelWritePlan(taken, deviceChannels_);
        plan.insert(plan.end(), channelPlan.begin(), channelPlan.end());
    }
    const size_t channelSteps = plan.size() - systemSteps;
    // A part of the change that was not reached has not gone through: only
    // the whole change counts.
    auto take = [&](const WriteReport& report) {
        const bool whole = report.WentThrough();
        if (system)
            TakeSystem(*system, report.Part(0, systemSteps), whole);
        if (channels) {
            TakeChannels(report.Part(systemSteps, channelSteps));
            if (whole)
                params_ = taken;
        }
    };
    try {
        take(RunWrite(device, plan));
    } catch (const WriteFailed& failed) {
        take(failed.Report());
        Resync(failed.Report());
        throw;
    }
}

void DeviceSession::TakeSystem(const Vemo::SystemParameters& next, const WriteReport& report, bool whole) {
    // A setting the firmware lacks is the program's alone: taken with a
    // change that went through, not with one that was put back.
    std::set<std::string> held;
    for (size_t i = 0; i < report.plan.size(); ++i)
        if (report.outcomes[i] == WriteReport::Outcome::InForce ||
            (whole && report.outcomes[i] == WriteReport::Outcome::Kept))
            held.insert(report.plan[i].name);
    RequireDevice().KeepSystemFields(next, held);
    deadTime_ = SystemParameters().deadTime * 1e-6;
}

void DeviceSession::TakeChannels(const WriteReport& report) {
    for (size_t i = 0; i < report.plan.size(); ++i)
        if (!report.plan[i].IsSave() && report.outcomes[i] == WriteReport::Outcome::InForce)
            deviceChannels_[report.plan[i].name] = report.plan[i].number;
    params_ = Vemo::WithFixedOutputs(Vemo::DetectorKindOf(detectorType_),
                                     RequireDevice().OpParametersOf(deviceChannels_));
}

void DeviceSession::WriteBackground(double channelA, double channelB) {
    RequireDevice();
    RefreshIfStale();
    // The other values as the device has them now, not as last shown.
    deviceChannels_ = RequireDevice().ReadChannelValues();
    OpParameters parameters = RequireDevice().OpParametersOf(deviceChannels_);
    parameters[0].bkg = channelA;
    parameters[1].bkg = channelB;
    WriteChannelParameters(parameters);
}

void DeviceSession::ApplyHighVoltage(double volts) {
    Vemo::Box& device = RequireDevice();
    RefreshIfStale();
    const Vemo::SystemField& field = Vemo::SystemFieldNamed("DETVOLT");
    const int32_t value = ScaleToDevice(volts, field.scale);
    Refuse(CheckDeviceValue(field.name, *field.limit, FirmwareVersion(), value, field.scale));
    Vemo::SystemParameters next = SystemParameters();
    next.highVoltage = volts;
    const WritePlan plan = {NumberStep(field.name, value, Vemo::DeviceValue(field, SystemParameters())),
                            SaveStep(2, {field.name}), SaveStep(4, {field.name})};
    try {
        TakeSystem(next, RunWrite(device, plan), true);
    } catch (const WriteFailed& failed) {
        TakeSystem(next, failed.Report(), false);
        Resync(failed.Report());
        throw;
    }
}

void DeviceSession::SetHighVoltage(double volts) {
    Vemo::Box& device = RequireDevice();
    const Vemo::SystemField& field = Vemo::SystemFieldNamed("DETVOLT");
    Refuse(CheckDeviceValue(field.name, *field.limit, FirmwareVersion(), ScaleToDevice(volts, field.scale),
                            field.scale));
    device.SetHighVoltage(volts);
}

void DeviceSession::SaveSettings() {
    RequireDevice().SaveSettings();
}

void DeviceSession::ReadEnergyWindowA(int32_t& lower, int32_t& upper) {
    Vemo::Box& device = RequireDevice();
    lower = deviceChannels_["LLCHA"] = device.GetParameter("LLCHA");
    upper = deviceChannels_["ULCHA"] = device.GetParameter("ULCHA");
}

void DeviceSession::SetEnergyWindowA(int32_t lower, int32_t upper) {
    Vemo::Box& device = RequireDevice();
    Refuse(CheckDeviceValue("LLCHA", ChannelFieldNamed("LLCH").limit, FirmwareVersion(), lower));
    Refuse(CheckDeviceValue("ULCHA", ChannelFieldNamed("ULCH").limit, FirmwareVersion(), upper));
    device.SetParameter("LLCHA", lower);
    deviceChannels_["LLCHA"] = lower;
    device.SetParameter("ULCHA", upper);
    deviceChannels_["ULCHA"] = upper;
}

void DeviceSession::SkipQueuedRecords() {
    if (!device_)
        return;
    Vemo::ActualData record;
    while (device_->PollActualData(record)) {
    }
}

void DeviceSession::InitDevice() {
    if (!device_)
        return;
    const LiveDataDropped dropped(*device_);
    device_->Init();
    device_->SetSR(10);
    RefreshState();
}

void DeviceSession::RestartLiveData() {
    Vemo::Box& device = RequireDevice();
    try {
        device.SetDiag(1);
        device.SetSR(10);
    } catch (...) {
        Drop();
        throw;
    }
    ResetLive();
}

DeviceSession::TickResult DeviceSession::Tick() {
    TickResult result;
    if (!device_)
        return result;
    // Copies a write left unsure are read again as soon as the device
    // answers well enough: what the window shows and saves is the device's.
    if (stale_) {
        try {
            RefreshState();
        } catch (const std::exception&) {
            // the next tick tries again; a link that has gone fails below
        }
    }
    try {
        if (watchdog_.Tick())
            device_->KickWatchdog();
        Vemo::ActualData record;
        if (!device_->PollActualData(record))
            return result;
        result.status = record.status;
        CountRing::Sums perSecond;
        if (counts_.Add(record.countA, record.countB, record.countI1, perSecond))
            result.rates = RatesOfSecond(perSecond, record.status, deadTime_, params_, smoothing_);
    } catch (...) {
        // A procedure puts back what it changed while the link may still
        // answer (a garbled answer leaves it working), then the device goes.
        device_->CloseListeners();
        Drop();
        throw;
    }
    return result;
}

DeviceSession::Rates DeviceSession::RatesOfSecond(const CountRing::Sums& perSecond, int32_t status, double deadTime,
                                                  const OpParameters& channels, RateSmoother (&smoothing)[2]) {
    const double factor = DeadTimeFactor(perSecond.cntI1, deadTime);
    const double counts[2] = {perSecond.cntA, perSecond.cntB};
    Rates rates;
    for (int channel = 0; channel < 2; ++channel) {
        const OpParameters::Channel& p = channels[channel];
        // Poisson counts: the variance of d × N is d² N.
        const double variance = factor * factor * counts[channel];
        rates.channel[channel] = smoothing[channel].Add(factor * counts[channel], p.smooth, p.bkg, variance);
        rates.sigma[channel] = smoothing[channel].Sigma();
        rates.counts[channel] = counts[channel];
    }
    rates.counts[2] = perSecond.cntI1;
    rates.deadTimeFactor = factor;
    rates.input = factor * perSecond.cntI1;
    rates.status = status;
    return rates;
}

void DeviceSession::Drop() {
    device_.reset();
    stale_ = false;
}

void DeviceSession::ResetLive() {
    counts_.Clear();
    for (RateSmoother& smoothing : smoothing_)
        smoothing.Clear();
    watchdog_.Reset();
}
