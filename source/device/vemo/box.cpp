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

bool IsNetworkField(const SystemField& field) {
    return field.save == kSaveNetwork;
}

bool IsDeviceField(const SystemField& field) {
    return field.save != kSaveNetwork;
}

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
    auto parameters = std::make_unique<SystemParameters>();
    Describe(*parameters);
    const int32_t version = GetDeviceInfo().version;
    for (const SystemField& field : SystemFields())
        if (field.access != FieldAccess::Optional)
            ReadField(field, *parameters, version);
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
    SystemParameters* current = Current();
    if (!current)
        throw std::runtime_error("params not created");
    // The network settings are made permanent before anything else is sent,
    // so that a value the device refuses later cannot leave a new address
    // unsaved.
    WriteFields(next, *current, IsNetworkField);
    WriteFields(next, *current, IsDeviceField);
}

void Box::WriteFields(const SystemParameters& next, SystemParameters& current,
                      bool (*inPass)(const SystemField&)) {
    std::set<int32_t> saves;  // ascending: "SAVE" 2 before "SAVE" 6
    for (const SystemField& field : SystemFields()) {
        if (!inPass(field) || field.access == FieldAccess::ReadOnly || !FieldDiffers(field, next, current))
            continue;
        if (field.gate.Open(GetFirmwareVersion(), current.detectorType))
            SendField(field, next);
        CopyField(field, next, current);
        saves.insert(field.save);
    }
    for (const int32_t save : saves)
        SetParameter("SAVE", save);
}

void Box::SendField(const SystemField& field, const SystemParameters& parameters) {
    if (field.access != FieldAccess::Optional) {
        SendValue(field, parameters);
        return;
    }
    try {
        SendValue(field, parameters);
    } catch (const std::exception&) {
        // Firmware without the parameter ignores the setting.
    }
}

void Box::SendValue(const SystemField& field, const SystemParameters& parameters) {
    if (field.kind == FieldKind::Text)
        SetStringParameter(field.name, parameters.*field.text);
    else
        SetParameter(field.name, DeviceValue(field, parameters));
}

wxString Box::GetDetectorDescription() {
    const int32_t version = GetDeviceInfo().version;
    const int32_t type =
        version >= kDetectorTypeVersion ? DetectorTypeFromDevice(GetParameter("DETTYPE")) : 2;
    return DescribeHead(version, type);
}

wxString Box::DescribeHead(int32_t version, int32_t detectorType) {
    DetectorHead head;
    head.type = detectorType;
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
    OpParameters result;
    for (int c = 0; c < 2; ++c)
        for (const ChannelField& field : ChannelFields())
            FromDevice(field, GetParameter(DeviceName(field, c)), result[c]);
    if (!DetectorKindOf(GetDetectorType()).analogOutputB)
        result[1].enable = false;
    return result;
}

void Box::WriteOpParameters(const OpParameters& parameters) {
    // Converted first, so that a value out of range sends nothing.
    std::vector<ChannelWrite> writes = ChannelWrites(parameters);
    OrderChannelALevels(parameters[0], writes);
    for (const ChannelWrite& write : writes)
        SetParameter(write.name, write.value);
    SaveSettings();
}

void Box::OrderChannelALevels(const OpParameters::Channel& channel, std::vector<ChannelWrite>& writes) {
    // A head that refuses a lower level above its present upper level gets
    // the upper level first when the window moves up past it.
    if (!DetectorKindOf(GetDetectorType()).upperLevelFirst || channel.lowerLevel <= GetParameter("ULCHA"))
        return;
    std::iter_swap(WriteOf(writes, "LLCHA"), WriteOf(writes, "ULCHA"));
}

void Box::SetHighVoltage(double volts) {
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
    DecodeActualDataLine(line, data);
    NotifyListeners(data);
    return true;
}

}  // namespace Vemo
