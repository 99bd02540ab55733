#include "device/vemo/systemfields.h"

#include "device/scaling.h"
#include "device/vemo/detectorkind.h"

namespace Vemo {

namespace {

using P = SystemParameters;
constexpr int32_t kSaveSystem = 2;
constexpr int32_t kSavePileUp = 6;

constexpr Gate Always() {
    return Gate{};
}
constexpr Gate From(int32_t version) {
    return Gate{version, std::numeric_limits<int32_t>::max(), 0};
}
constexpr Gate Between(int32_t first, int32_t last) {
    return Gate{first, last, 0};
}
constexpr Gate ForDetectorType(int32_t type) {
    return Gate{0, std::numeric_limits<int32_t>::max(), type};
}

SystemField Number(const char* name, int32_t P::*field, Gate gate, FieldAccess access = FieldAccess::ReadWrite,
                   int32_t save = kSaveSystem) {
    SystemField f{name, FieldKind::Number, access, gate, access == FieldAccess::ReadOnly ? 0 : save};
    f.number = field;
    return f;
}
SystemField ReadOnly(const char* name, int32_t P::*field, Gate gate = Always()) {
    return Number(name, field, gate, FieldAccess::ReadOnly);
}
SystemField Scaled(const char* name, double P::*field, double scale, Gate gate,
                   FieldAccess access = FieldAccess::ReadWrite) {
    SystemField f{name, FieldKind::Scaled, access, gate, kSaveSystem};
    f.real = field;
    f.scale = scale;
    return f;
}

SystemField Flag(const char* name, bool P::*field, int32_t save) {
    SystemField f{name, FieldKind::Flag, FieldAccess::ReadWrite, Always(), save};
    f.flag = field;
    return f;
}
SystemField Text(const char* name, std::string P::*field, int32_t save) {
    SystemField f{name, FieldKind::Text, FieldAccess::ReadWrite, Always(), save};
    f.text = field;
    return f;
}

std::vector<SystemField> BuildTable() {
    SystemField detectorType = ReadOnly("DETTYPE", &P::detectorType, From(kDetectorTypeVersion));
    detectorType.kind = FieldKind::DetectorType;
    SystemField polynomial{"POLYCORR", FieldKind::Polynomial, FieldAccess::ReadOnly, From(230), 0};
    polynomial.polynomial = &P::polynomialCorrection;
    return {
        ReadOnly("NIC", &P::networkInterface),
        Text("IP", &P::ipAddress, kSaveNetwork),
        Text("NETMASK", &P::netmask, kSaveNetwork),
        Number("IPPORT", &P::ipPort, Always(), FieldAccess::ReadWrite, kSaveNetwork),
        Flag("DHCP", &P::dhcp, kSaveNetwork),
        Scaled("DETVOLT", &P::highVoltage, Scale::kHighVoltage, Always()),
        Scaled("DEADTIME", &P::deadTime, Scale::kDeadTime, Always()),
        Number("LLCHI", &P::integralLowerLevel, Always()),
        Number("LLCHI2", &P::integralLowerLevel2, From(187)),
        Number("DETGAIN", &P::detectorGain, From(188)),
        Number("MGAIN", &P::mGain, From(189)),
        Number("GAIN", &P::gain, From(189)),
        detectorType,
        ReadOnly("DETID", &P::detectorId, From(kDetectorDetailsVersion)),
        ReadOnly("BKGCHA", &P::backgroundA),
        ReadOnly("BKGCHB", &P::backgroundB),
        ReadOnly("ANOUTCHA", &P::analogOutputA),
        ReadOnly("ANOUTCHB", &P::analogOutputB),
        ReadOnly("SMOOTHCHA", &P::smoothingA),
        ReadOnly("SMOOTHCHB", &P::smoothingB),
        // Only two firmware releases had an adjustable baseline.
        Number("BASELINE", &P::baseline, Between(198, 199)),
        Number("ANOUTOFFSET1", &P::analogOutputOffset1, From(228)),
        Number("ANOUTOFFSET2", &P::analogOutputOffset2, From(228)),
        Number("TRIGGER", &P::trigger, ForDetectorType(4)),
        polynomial,
        Number("PTTHRESH", &P::pileUpThreshold, From(242), FieldAccess::Optional, kSavePileUp),
        Scaled("ESCALE", &P::energyScale, Scale::kEnergyScale, From(242), FieldAccess::Optional),
    };
}

}  // namespace

const std::vector<SystemField>& SystemFields() {
    static const std::vector<SystemField> table = BuildTable();
    return table;
}

int32_t DetectorTypeFromDevice(int32_t value) {
    return DetectorKindOf(value).type;
}

bool FieldDiffers(const SystemField& field, const SystemParameters& a, const SystemParameters& b) {
    switch (field.kind) {
    case FieldKind::Number:
    case FieldKind::DetectorType:
        return a.*field.number != b.*field.number;
    case FieldKind::Flag:
        return a.*field.flag != b.*field.flag;
    case FieldKind::Text:
        return a.*field.text != b.*field.text;
    case FieldKind::Scaled:
        return a.*field.real != b.*field.real;
    case FieldKind::Polynomial:
        return a.*field.polynomial != b.*field.polynomial;
    }
    return false;
}

void CopyField(const SystemField& field, const SystemParameters& from, SystemParameters& to) {
    switch (field.kind) {
    case FieldKind::Number:
    case FieldKind::DetectorType:
        to.*field.number = from.*field.number;
        break;
    case FieldKind::Flag:
        to.*field.flag = from.*field.flag;
        break;
    case FieldKind::Text:
        to.*field.text = from.*field.text;
        break;
    case FieldKind::Scaled:
        to.*field.real = from.*field.real;
        break;
    case FieldKind::Polynomial:
        to.*field.polynomial = from.*field.polynomial;
        break;
    }
}

int32_t DeviceValue(const SystemField& field, const SystemParameters& parameters) {
    if (field.kind == FieldKind::Scaled)
        return ScaleToDevice(parameters.*field.real, field.scale);
    if (field.kind == FieldKind::Flag)
        return parameters.*field.flag ? 1 : 0;
    return parameters.*field.number;
}

}  // namespace Vemo
