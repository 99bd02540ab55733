/*
 * Reads and writes a Vemo box's settings over the device's line protocol: the table-driven system
 * parameters, the two analog channels A and B, the high voltage and the queued live-data lines.
 * Every access goes through TeskProtocol's typed get and set calls, so each value is one "?NAME"
 * or "!NAME value" exchange. ReadSystemParameters replaces the cached current SystemParameters
 * whole. WriteSystemParameters and SetHighVoltage then keep that cache in step with what was
 * written.
 */
#include "teskprotocol/vemo/box.h"

#include <chrono>
#include <set>
#include <thread>

#include "teskprotocol/scaling.h"
#include "teskprotocol/vemo/detectorhead.h"

namespace Vemo {

namespace {
constexpr int32_t kPrepProbe = 3;
constexpr int32_t kSiPM = 1;
// Indexed by channel number, so ChannelName takes only 0 (A) or 1 (B); "LLCH" with 1 gives
// "LLCHB".
constexpr const char* kChannelSuffix[2] = {"A", "B"};

std::string ChannelName(const char* stem, int channel) {
    return std::string(stem) + kChannelSuffix[channel];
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
    // 0 matches neither kSiPM nor kPrepProbe, so the SiPM and probe special cases stay off until
    // parameters are read.
    return current ? current->detectorType : 0;
}

void Box::ReadSystemParameters() {
    // A fresh set is filled and swapped in only at the end, so a required field that fails to read
    // throws out and leaves the previous current parameters in place.
    auto parameters = std::make_unique<SystemParameters>();
    ReadNetworkParameters(*parameters);
    const int32_t version = GetProtocol().GetInfo().version;
    // Required fields first, in table order; their exceptions propagate.
    for (const SystemField& field : SystemFields())
        if (field.access != FieldAccess::Optional)
            ReadField(field, *parameters, version);
    // Uses the detector type read by the loop above; DescribeHead asks the device for the head
    // details itself.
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
    // The pause is reached only when every required read succeeded.
    std::this_thread::sleep_for(std::chrono::milliseconds(kReadPauseMs));
}

void Box::ReadField(const SystemField& field, SystemParameters& parameters, int32_t version) {
    // The gate sees the detectorType read so far in this pass, so a field gated on the type
    // depends on coming after the DetectorType field in SystemFields.
    if (!field.gate.Open(version, parameters.detectorType)) {
        if (field.kind == FieldKind::DetectorType)
            parameters.*field.number = 2;  // heads before DETTYPE existed were PMTs
        // Other fields with a closed gate keep the default SystemParameters gives them.
        return;
    }
    TeskProtocol& protocol = GetProtocol();
    // Each kind writes through its own pointer-to-member of SystemParameters; the field's other
    // pointers go unused.
    switch (field.kind) {
    case FieldKind::Number:
        parameters.*field.number = protocol.GetParameter(field.name);
        break;
    case FieldKind::Scaled:
        parameters.*field.real = ScaleFromDevice(protocol.GetParameter(field.name), field.scale);
        break;
    case FieldKind::DetectorType:
        parameters.*field.number = DetectorTypeFromDevice(protocol.GetParameter(field.name));
        break;
    case FieldKind::Polynomial:
        parameters.*field.polynomial = ParsePolynomialCorrection(protocol.GetStringParameter(field.name));
        break;
    }
}

void Box::WriteSystemParameters(const TeskDevice::Parameters& parameters) {
    // Throws std::bad_cast, before anything is sent, when given another parameter type.
    const auto& next = dynamic_cast<const SystemParameters&>(parameters);
    TeskDevice::WriteSystemParameters(next);
    // Dereferenced without a check: current parameters must exist, as they do after
    // ReadSystemParameters.
    SystemParameters& current = *Current();
    std::set<int32_t> saves;  // ascending: "SAVE" 2 before "SAVE" 6
    // The cache is updated inside the loop, so a field later in the table is gated on a detector
    // type changed earlier in the same call.
    for (const SystemField& field : SystemFields()) {
        if (field.access == FieldAccess::ReadOnly || !FieldDiffers(field, next, current))
            continue;
        // A field whose gate is closed for this firmware or head is not sent, yet it is still
        // copied and its save group still issued, so the cache holds the requested value.
        if (field.gate.Open(GetFirmwareVersion(), current.detectorType))
            SendField(field, next);
        CopyField(field, next, current);
        saves.insert(field.save);
    }
    // Each distinct save group once, after all values were sent; fields with saves 6, 2, 6 give
    // "SAVE" 2 then "SAVE" 6.
    for (const int32_t save : saves)
        SetParameter("SAVE", save);
}

// Required fields throw on any failure; optional ones swallow every exception, a DeviceRefusal
// included.
void Box::SendField(const SystemField& field, const SystemParameters& parameters) {
    if (field.access != FieldAccess::Optional) {
        SetParameter(field.name, DeviceValue(field, parameters));
        return;
    }
    try {
        SetParameter(field.name, DeviceValue(field, parameters));
    } catch (const std::exception&) {
        // Firmware without the parameter ignores the setting.
    }
}

wxString Box::GetDetectorDescription() {
    const int32_t version = GetProtocol().GetInfo().version;
    // Firmware older than kDetectorTypeVersion has no DETTYPE and counts as type 2, as ReadField
    // assumes for a closed DetectorType gate.
    const int32_t type =
        version >= kDetectorTypeVersion ? DetectorTypeFromDevice(GetParameter("DETTYPE")) : 2;
    return DescribeHead(version, type);
}

// Four reads always, two more from kDetectorDetailsVersion on; older firmware leaves pmtSize and
// hardwareRevision at DetectorHead's defaults.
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
    for (int c = 0; c < 2; ++c) {
        OpParameters::Channel& channel = result[c];
        // Any nonzero enable code from the device counts as enabled.
        channel.enable = GetParameter(ChannelName("ANOUTCH", c)) != 0;
        channel.lowerLevel = GetParameter(ChannelName("LLCH", c));
        channel.upperLevel = GetParameter(ChannelName("ULCH", c));
        channel.bkg = ScaleFromDevice(GetParameter(ChannelName("BKGCH", c)), Scale::kBackground);
        channel.smooth = GetParameter(ChannelName("SMOOTHCH", c));
        channel.range = GetParameter(ChannelName("RANGECH", c));
    }
    // Forced off whatever the device reports for ANOUTCHB.
    if (GetDetectorType() == kPrepProbe)
        result[1].enable = false;  // the probe has one analog output
    return result;
}

// Send order: A's levels, A's background, smoothing and range, then B's levels, background,
// smoothing and range, then both output codes, then SaveSettings. A failure part-way leaves the
// earlier values sent and nothing saved.
void Box::WriteOpParameters(const OpParameters& parameters) {
    // Convert first, so that a value out of range sends nothing.
    const int32_t background[2] = {ScaleToDevice(parameters[0].bkg, Scale::kBackground),
                                   ScaleToDevice(parameters[1].bkg, Scale::kBackground)};
    for (int c = 0; c < 2; ++c) {
        const OpParameters::Channel& channel = parameters[c];
        if (c == 0) {
            WriteChannelALevels(channel);
        } else {
            SetParameter(ChannelName("LLCH", c), channel.lowerLevel);
            SetParameter(ChannelName("ULCH", c), channel.upperLevel);
        }
        SetParameter(ChannelName("BKGCH", c), background[c]);
        SetParameter(ChannelName("SMOOTHCH", c), channel.smooth);
        SetParameter(ChannelName("RANGECH", c), channel.range);
    }
    // Both enables together decide the pair of codes written to ANOUTCHA and ANOUTCHB.
    const auto outputs = AnalogOutputCodes(parameters[0].enable, parameters[1].enable);
    SetParameter("ANOUTCHA", outputs.first);
    SetParameter("ANOUTCHB", outputs.second);
    SaveSettings();
}

void Box::WriteChannelALevels(const OpParameters::Channel& channel) {
    // A SiPM head refuses a lower level above its current upper level: raise
    // the upper level first when the window moves up past it.
    if (GetDetectorType() == kSiPM && channel.lowerLevel > GetParameter("ULCHA")) {
        SetParameter("ULCHA", channel.upperLevel);
        SetParameter("LLCHA", channel.lowerLevel);
        return;
    }
    // Moving down, as from 600..900 to 100..300, the lower level goes first and stays under the
    // old upper level.
    SetParameter("LLCHA", channel.lowerLevel);
    SetParameter("ULCHA", channel.upperLevel);
}

void Box::SetHighVoltage(double volts) {
    // The cache changes only after the device accepted the scaled value; a throw from either step
    // leaves it as it was.
    SetParameter("DETVOLT", ScaleToDevice(volts, Scale::kHighVoltage));
    if (SystemParameters* current = Current())
        current->highVoltage = volts;
}

bool Box::PollActualData(TeskDevice::ActualData& record) {
    // Vemo::ActualData: inside Box the bare name is TeskDevice::ActualData.
    auto& data = dynamic_cast<Vemo::ActualData&>(record);  // before a line is taken
    const std::string line = GetProtocol().PopActualDataLine();
    // An empty queue gives false; listeners hear only decoded records.
    if (line.empty())
        return false;
    DecodeActualDataLine(line, data);
    NotifyListeners(data);
    return true;
}

}  // namespace Vemo
