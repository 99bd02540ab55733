/*
 * Describes every Vemo system parameter as one table row: its device name, kind, access, firmware
 * and detector gate, save value, member pointer into SystemParameters, scale and user limits. The
 * code also provides the checks and per-field operations that work from that table. BuildTable
 * composes the rows from small builders, each of which sets one property, and SystemFields builds
 * the table once on first use; the lookups return references into it. OfferedToUser and
 * CheckSystemValue serve the dialog, and CheckSystemChanges checks a whole write against the
 * firmware version. FieldDiffers, CopyField and DeviceValue switch on a row's kind to choose the
 * member pointer that the row carries.
 */
#include "device/vemo/systemfields.h"

#include <stdexcept>
#include <wx/translation.h>

#include "device/ipv4check.h"
#include "device/scaling.h"
#include "device/vemo/detectorkind.h"

namespace Vemo {

namespace {

using P = SystemParameters;
// The SAVE value of the ordinary system settings; the network rows pass kSaveNetwork instead, and
// the pile-up threshold passes its own value.
constexpr int32_t kSaveSystem = 2;
constexpr FieldLimit kDacLimit = FixedLimit(0, 4095);
constexpr int32_t kSavePileUp = 6;

// No version bounds and detector type 0, so this gate opens on every device and every head.
constexpr Gate Always() {
    return Gate{};
}
// Open from this version on, inclusive, with no upper bound and for any head; since versions are x
// 100, From(242) opens from 2.42.
constexpr Gate From(int32_t version) {
    return Gate{version, std::numeric_limits<int32_t>::max(), 0};
}
// Both bounds are inclusive: Between(198, 199) opens for 198 and 199 and for nothing else.
constexpr Gate Between(int32_t first, int32_t last) {
    return Gate{first, last, 0};
}
// Open on any firmware, but only on a head of this type: TRIGGER, gated to type 4, stays closed on
// types 0 to 3.
constexpr Gate ForDetectorType(int32_t type) {
    return Gate{0, std::numeric_limits<int32_t>::max(), type};
}

// A read-only row gets save 0 whatever save is passed, which keeps it out of every SAVE.
SystemField Number(const char* name, int32_t P::*field, Gate gate, FieldAccess access = FieldAccess::ReadWrite,
                   int32_t save = kSaveSystem) {
    SystemField f{name, FieldKind::Number, access, gate, access == FieldAccess::ReadOnly ? 0 : save};
    f.number = field;
    return f;
}
SystemField ReadOnly(const char* name, int32_t P::*field, Gate gate = Always()) {
    return Number(name, field, gate, FieldAccess::ReadOnly);
}
// The stored double is in program units, so the value sent is derived from it through scale; the
// save is always the system one.
SystemField Scaled(const char* name, double P::*field, double scale, Gate gate,
                   FieldAccess access = FieldAccess::ReadWrite) {
    SystemField f{name, FieldKind::Scaled, access, gate, kSaveSystem};
    f.real = field;
    f.scale = scale;
    return f;
}

// Each builder returns a changed copy, so the builders can be nested around one row inside the
// table below.
SystemField Limited(SystemField field, FieldLimit limit) {
    field.limit = limit;
    return field;
}
SystemField HighVoltageHead(SystemField field) {
    field.needsHighVoltage = true;
    return field;
}
SystemField Address(SystemField field) {
    field.ipv4 = true;
    return field;
}

// Flags and texts are open on every firmware and carry no limit, so CheckSystemChanges passes them
// unchecked; IP and NETMASK are checked only as addresses, through Address.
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
    // DETTYPE starts as a plain read-only number and is then marked DetectorType; FieldDiffers,
    // CopyField and DeviceValue still reach its int member.
    SystemField detectorType = ReadOnly("DETTYPE", &P::detectorType, From(kDetectorTypeVersion));
    detectorType.kind = FieldKind::DetectorType;
    // Built directly, because no builder takes an array member; ReadOnly access and save 0 keep it
    // out of every write.
    SystemField polynomial{"POLYCORR", FieldKind::Polynomial, FieldAccess::ReadOnly, From(230), 0};
    polynomial.polynomial = &P::polynomialCorrection;
    return {
        ReadOnly("NIC", &P::networkInterface),
        Address(Text("IP", &P::ipAddress, kSaveNetwork)),
        Address(Text("NETMASK", &P::netmask, kSaveNetwork)),
        Limited(Number("IPPORT", &P::ipPort, Always(), FieldAccess::ReadWrite, kSaveNetwork), FixedLimit(1, 65535)),
        Flag("DHCP", &P::dhcp, kSaveNetwork),
        // The head's supply must never be asked for more than it is built for.
        HighVoltageHead(Limited(Scaled("DETVOLT", &P::highVoltage, Scale::kHighVoltage, Always()),
                                FixedLimit(0, 1200.0, L"%1.1lf"))),
        Limited(Scaled("DEADTIME", &P::deadTime, Scale::kDeadTime, Always()), FixedLimit(0, 100.0, L"%1.3lf")),
        HighVoltageHead(Limited(Number("LLCHI", &P::integralLowerLevel, Always()), FixedLimit(5, 2000))),
        // The second integral channel takes what the first one takes.
        Limited(Number("LLCHI2", &P::integralLowerLevel2, From(187)), FixedLimit(5, 2000)),
        // The gains, trigger and baseline are 12-bit DAC settings.
        Limited(Number("DETGAIN", &P::detectorGain, From(188)), kDacLimit),
        Limited(Number("MGAIN", &P::mGain, From(189)), kDacLimit),
        Limited(Number("GAIN", &P::gain, From(189)), kDacLimit),
        detectorType,
        ReadOnly("DETID", &P::detectorId, From(kDetectorDetailsVersion)),
        ReadOnly("BKGCHA", &P::backgroundA),
        ReadOnly("BKGCHB", &P::backgroundB),
        ReadOnly("ANOUTCHA", &P::analogOutputA),
        ReadOnly("ANOUTCHB", &P::analogOutputB),
        ReadOnly("SMOOTHCHA", &P::smoothingA),
        ReadOnly("SMOOTHCHB", &P::smoothingB),
        // Only two firmware releases had an adjustable baseline.
        Limited(Number("BASELINE", &P::baseline, Between(198, 199)), kDacLimit),
        // Either side of the output's zero, as far as the device trims it.
        Limited(Number("ANOUTOFFSET1", &P::analogOutputOffset1, From(228)), FixedLimit(-10000, 10000)),
        Limited(Number("ANOUTOFFSET2", &P::analogOutputOffset2, From(228)), FixedLimit(-10000, 10000)),
        Limited(Number("TRIGGER", &P::trigger, ForDetectorType(4)), kDacLimit),
        polynomial,
        Limited(Number("PTTHRESH", &P::pileUpThreshold, From(242), FieldAccess::Optional, kSavePileUp),
                FixedLimit(0, 1000)),
        // Millionths on the wire: the smallest step is the smallest scale.
        Limited(Scaled("ESCALE", &P::energyScale, Scale::kEnergyScale, From(242), FieldAccess::Optional),
                FixedLimit(0.000001, 10.0, L"%1.6lf")),
    };
}

}  // namespace

// Built on the first call; the reference, and the pointers that FindSystemField hands out, stay
// valid for the rest of the program.
const std::vector<SystemField>& SystemFields() {
    static const std::vector<SystemField> table = BuildTable();
    return table;
}

// An exact, case-sensitive match in table order, so "dettype" finds nothing.
const SystemField* FindSystemField(const std::string& name) {
    for (const SystemField& field : SystemFields())
        if (name == field.name)
            return &field;
    return nullptr;
}

const SystemField& SystemFieldNamed(const char* name) {
    if (const SystemField* field = FindSystemField(name))
        return *field;
    throw std::logic_error(std::string("no system field ") + name);
}

// For example, DETVOLT on a type-3 head: the gate is open, but that head's row has highVoltage
// false, so the field is hidden; on type 0 or 2 it is offered.
bool OfferedToUser(const SystemField& field, int32_t version, int32_t detectorType) {
    return field.gate.Open(version, detectorType) &&
           (!field.needsHighVoltage || DetectorKindOf(detectorType).highVoltage);
}

wxString CheckSystemValue(const SystemField& field, int32_t version, const wxString& text) {
    // An address row is judged only as dotted IPv4 and is never checked against a limit.
    if (field.ipv4)
        return IsIPv4Address(text) ? wxString()
                                   : _("Invalid IP address\n\nPlease enter an address in the form "
                                       "bbb.bbb.bbb.bbb, where bbb must be in range 0..255");
    // A row without a limit, such as DHCP or a read-only value, accepts any text.
    if (field.limit)
        return CheckFieldValue(*field.limit, version, text);
    return wxString();
}

// What Box::WriteSystemParameters sends: the writable fields that changed
// and that the firmware has.
wxString CheckSystemChanges(const SystemParameters& next, const SystemParameters& current, int32_t version) {
    // The gate is tested with the current detector type, not the one in next, and the rows are
    // checked in table order.
    for (const SystemField& field : SystemFields()) {
        if (!field.limit || field.access == FieldAccess::ReadOnly || !FieldDiffers(field, next, current) ||
            !field.gate.Open(version, current.detectorType))
            continue;
        // The check runs on the value as it would be sent, after scaling, so a refusal concerns
        // what the device would get.
        const wxString refused =
            CheckDeviceValue(field.name, *field.limit, version, DeviceValue(field, next), field.scale);
        if (!refused.empty())
            return refused;
    }
    return wxString();
}

// For example, 4 stays 4, while 7 or -1 has no row and becomes 0.
int32_t DetectorTypeFromDevice(int32_t value) {
    return DetectorKindOf(value).type;
}

bool FieldDiffers(const SystemField& field, const SystemParameters& a, const SystemParameters& b) {
    switch (field.kind) {
    case FieldKind::Number:
    case FieldKind::DetectorType:
        // DETTYPE shares the int member of plain numbers.
        return a.*field.number != b.*field.number;
    case FieldKind::Flag:
        return a.*field.flag != b.*field.flag;
    case FieldKind::Text:
        return a.*field.text != b.*field.text;
    case FieldKind::Scaled:
        // The doubles are compared exactly: any difference at all counts as a change to send.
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

// Scaled values go through ScaleToDevice, flags become 1 or 0, and Number and DetectorType rows
// give their int member as it is.
int32_t DeviceValue(const SystemField& field, const SystemParameters& parameters) {
    if (field.kind == FieldKind::Scaled)
        return ScaleToDevice(parameters.*field.real, field.scale);
    if (field.kind == FieldKind::Flag)
        return parameters.*field.flag ? 1 : 0;
    return parameters.*field.number;
}

}  // namespace Vemo
