/*
 * Implements the Vemo device on TeskDevice's named parameter calls, driven by the SystemFields and
 * ChannelFields tables. Reading system parameters fills a fresh set, required fields before
 * optional ones, and makes it current only at the end. Writing turns the fields that differ from
 * the current set into a WritePlan, network fields and their SAVE first, then the rest, and copies
 * each handled field into the current set. Channel settings are read and written for both
 * channels, with channel A's levels reordered on heads that need it. Live data is popped, decoded
 * and passed to the listeners.
 */
#include "device/vemo/box.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>

#include "device/channelfields.h"
#include "device/scaling.h"
#include "device/vemo/detectorhead.h"
#include "device/vemo/detectorkind.h"

namespace Vemo {

namespace {

// The two write passes split the fields by save group: network fields, then all others.
bool IsNetworkField(const SystemField& field) {
    return field.save == kSaveNetwork;
}

bool IsDeviceField(const SystemField& field) {
    return field.save != kSaveNetwork;
}

// Returns end() when name is absent, so callers that swap the result need both names present.
std::vector<ChannelWrite>::iterator WriteOf(std::vector<ChannelWrite>& writes, const std::string& name) {
    return std::find_if(writes.begin(), writes.end(), [&](const ChannelWrite& w) { return w.name == name; });
}

}  // namespace

Box::Box(std::unique_ptr<Connection::Conn> connection) : TeskDevice(std::move(connection)) {}

Box::~Box() = default;

SystemParameters* Box::Current() {
    return static_cast<SystemParameters*>(CurrentParameters());
}

const SystemParameters* Box::GetSystemParameters() const {
    return static_cast<const SystemParameters*>(GetParameters());
}

int32_t Box::GetDetectorType() const {
    const SystemParameters* current = GetSystemParameters();
    return current ? current->detectorType : 0;
}

void Box::ReadSystemParameters() {
    // Built aside and installed only at the end, so a throw from any required read leaves the
    // previous set current.
    auto parameters = std::make_unique<SystemParameters>();
    Describe(*parameters);
    const int32_t version = GetDeviceInfo().version;
    for (const SystemField& field : SystemFields())
        if (field.access != FieldAccess::Optional)
            ReadField(field, *parameters, version);
    // Sits between the passes because the required pass sets detectorType, which the head
    // description and the optional fields' gates use.
    parameters->detectorDescription = DescribeHead(version, parameters->detectorType);
    for (const SystemField& field : SystemFields()) {
        if (field.access != FieldAccess::Optional)
            continue;
        try {
            ReadField(field, *parameters, version);
        } catch (const std::exception&) {
            // Firmware without the parameter: the default stands.
        }
    }
    SetCurrentParameters(std::move(parameters));
    std::this_thread::sleep_for(std::chrono::milliseconds(kReadPauseMs));
}

void Box::ReadField(const SystemField& field, SystemParameters& parameters, int32_t version) {
    if (!field.gate.Open(version, parameters.detectorType)) {
        if (field.kind == FieldKind::DetectorType)
            parameters.*field.number = 2;  // heads before DETTYPE existed were PMTs
        return;
    }
    switch (field.kind) {
    case FieldKind::Number:
        parameters.*field.number = GetParameter(field.name);
        break;
    case FieldKind::Flag:
        parameters.*field.flag = GetParameter(field.name) != 0;
        break;
    case FieldKind::Text:
        parameters.*field.text = GetStringParameter(field.name);
        break;
    case FieldKind::Scaled:
        parameters.*field.real = ScaleFromDevice(GetParameter(field.name), field.scale);
        break;
    case FieldKind::DetectorType:
        parameters.*field.number = DetectorTypeFromDevice(GetParameter(field.name));
        break;
    case FieldKind::Polynomial:
        parameters.*field.polynomial = ParsePolynomialCorrection(GetStringParameter(field.name));
        break;
    }
}

void Box::WriteSystemParameters(const TeskDevice::Parameters& parameters) {
    const auto& next = dynamic_cast<const SystemParameters&>(parameters);
    for (const WriteStep& step : SystemWritePlan(next)) {
        // Save steps are always sent and never caught, so a refused save stops the write.
        if (step.IsSave()) {
            SetParameter("SAVE", step.number);
            continue;
        }
        // A step with a closed gate is not sent yet still kept below, as is a failed keepGoing
        // step, so the current set takes its value.
        try {
            if (step.send)
                SendStep(*this, step);
        } catch (const std::exception&) {
            if (!step.keepGoing)
                throw;
            // Firmware without the parameter ignores the setting.
        }
        // Runs after each field, so a later throw leaves the current set holding what was handled
        // so far; a rethrown step never reaches it.
        KeepSystemFields(next, {step.name});
    }
}

WritePlan Box::SystemWritePlan(const SystemParameters& next) {
    const SystemParameters* current = Current();
    if (!current)
        throw std::runtime_error("params not created");
    // The network settings are made permanent before anything else is sent,
    // so that a value the device refuses later cannot leave a new address
    // unsaved.
    WritePlan plan;
    PlanFields(next, *current, IsNetworkField, plan);
    PlanFields(next, *current, IsDeviceField, plan);
    return plan;
}

void Box::PlanFields(const SystemParameters& next, const SystemParameters& current,
                     bool (*inPass)(const SystemField&), WritePlan& plan) {
    // Groups the changed fields' names under their save number; e.g. changed network fields IP and
    // DHCP in save 1 give steps IP, DHCP, SAVE 1.
    std::map<int32_t, std::vector<std::string>> saves;  // ascending: "SAVE" 2 before "SAVE" 6
    for (const SystemField& field : SystemFields()) {
        if (!inPass(field) || field.access == FieldAccess::ReadOnly || !FieldDiffers(field, next, current))
            continue;
        WriteStep step = NumberStep(field.name, 0, 0);
        if (field.kind == FieldKind::Text) {
            step.kind = WriteStep::Kind::Text;
            step.text = next.*field.text;
            step.previousText = current.*field.text;
        } else {
            step.number = DeviceValue(field, next);
            step.previousNumber = DeviceValue(field, current);
        }
        // Gated by the current set's detector type, not next's, so a type changed in the same
        // write does not move any gate.
        step.send = field.gate.Open(GetFirmwareVersion(), current.detectorType);
        step.keepGoing = field.access == FieldAccess::Optional;
        plan.push_back(step);
        // A save step is added only for a group in which some field changed.
        saves[field.save].push_back(field.name);
    }
    for (auto& [save, names] : saves)
        plan.push_back(SaveStep(save, std::move(names)));
}

void Box::KeepSystemFields(const SystemParameters& next, const std::set<std::string>& names) {
    SystemParameters* current = Current();
    if (!current)
        return;
    for (const std::string& name : names)
        if (const SystemField* field = FindSystemField(name))
            CopyField(*field, next, *current);
}

wxString Box::GetDetectorDescription() {
    const int32_t version = GetDeviceInfo().version;
    // Firmware below kDetectorTypeVersion is not asked for DETTYPE; its head is taken as type 2.
    const int32_t type =
        version >= kDetectorTypeVersion ? DetectorTypeFromDevice(GetParameter("DETTYPE")) : 2;
    return DescribeHead(version, type);
}

wxString Box::DescribeHead(int32_t version, int32_t detectorType) {
    DetectorHead head;
    head.type = detectorType;
    // Three queries, plus two more from kDetectorDetailsVersion on; below it PMT size and hardware
    // revision stay 0.
    head.scintillator = GetParameter("DETSCINTI");
    head.version = GetParameter("DETVER");
    head.serialNumber = GetParameter("DETSERNO");
    if (version >= kDetectorDetailsVersion) {
        head.pmtSize = GetParameter("DETTYPE2");
        head.hardwareRevision = GetParameter("DETHWREV");
    }
    return DescribeDetector(head);
}

OpParameters Box::ReadOpParameters() {
    return OpParametersOf(ReadChannelValues());
}

std::map<std::string, int32_t> Box::ReadChannelValues() {
    std::map<std::string, int32_t> values;
    for (int c = 0; c < 2; ++c)
        for (const ChannelField& field : ChannelFields())
            values[DeviceName(field, c)] = GetParameter(DeviceName(field, c));
    return values;
}

OpParameters Box::OpParametersOf(const std::map<std::string, int32_t>& values) const {
    OpParameters result;
    for (int c = 0; c < 2; ++c)
        for (const ChannelField& field : ChannelFields()) {
            const auto value = values.find(DeviceName(field, c));
            FromDevice(field, value == values.end() ? 0 : value->second, result[c]);
        }
    // A head without analog output B always shows channel B disabled, whatever the device holds.
    if (!DetectorKindOf(GetDetectorType()).analogOutputB)
        result[1].enable = false;
    return result;
}

void Box::WriteOpParameters(const OpParameters& parameters) {
    // Converted first, so that a value out of range sends nothing.
    std::vector<ChannelWrite> writes = ChannelWrites(parameters);
    OrderChannelALevels(parameters[0], writes);
    // Sent in list order; a failure part way leaves the earlier values sent and nothing saved.
    for (const ChannelWrite& write : writes)
        SetParameter(write.name, write.value);
    SaveSettings();
}

WritePlan Box::ChannelWritePlan(const OpParameters& parameters, const std::map<std::string, int32_t>& present) {
    std::vector<ChannelWrite> writes = ChannelWrites(parameters);
    OrderChannelALevels(parameters[0], writes);
    WritePlan plan;
    std::vector<std::string> names;
    for (const ChannelWrite& write : writes) {
        const auto previous = present.find(write.name);
        // Without a present value the previous one equals the new one, so the step shows no
        // change.
        plan.push_back(NumberStep(write.name, write.value, previous == present.end() ? write.value : previous->second));
        names.push_back(write.name);
    }
    // As SaveSettings: the channel settings belong to "SAVE" 4, and "SAVE" 2
    // has always gone with it.
    plan.push_back(SaveStep(2, names));
    plan.push_back(SaveStep(4, names));
    return plan;
}

void Box::OrderChannelALevels(const OpParameters::Channel& channel, std::vector<ChannelWrite>& writes) {
    // A head that refuses a lower level above its present upper level gets
    // the upper level first when the window moves up past it.
    if (!DetectorKindOf(GetDetectorType()).upperLevelFirst || channel.lowerLevel <= GetParameter("ULCHA"))
        return;
    std::iter_swap(WriteOf(writes, "LLCHA"), WriteOf(writes, "ULCHA"));
}

void Box::SetHighVoltage(double volts) {
    // Stored only after the send returns, and as the volts given rather than the scaled value
    // sent.
    SetParameter("DETVOLT", ScaleToDevice(volts, Scale::kHighVoltage));
    if (SystemParameters* current = Current())
        current->highVoltage = volts;
}

bool Box::PollActualData(TeskDevice::ActualData& record) {
    // Vemo::ActualData: inside Box the bare name is TeskDevice::ActualData.
    auto& data = dynamic_cast<Vemo::ActualData&>(record);  // before a line is taken
    const std::string line = PopActualDataLine();
    if (line.empty())
        return false;
    // A bad value throws here, after the line was popped: that line is lost and the listeners are
    // not told.
    DecodeActualDataLine(line, data);
    NotifyListeners(data);
    return true;
}

}  // namespace Vemo
