#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "device/fieldlimit.h"
#include "device/vemo/systemparameters.h"

namespace Vemo {

// Whether a field exists on a device: from a firmware version (x 100), up to
// one, and for one detector type only (0: any).
struct Gate {
    int32_t minVersion = 0;
    int32_t maxVersion = std::numeric_limits<int32_t>::max();
    int32_t detectorType = 0;

    bool Open(int32_t version, int32_t type) const {
        return version >= minVersion && version <= maxVersion && (detectorType == 0 || detectorType == type);
    }
};

enum class FieldKind {
    Number,        // as is
    Flag,          // non-zero means true; sent as 1 or 0
    Text,          // the answer's text as it is
    Scaled,        // field = value / scale; value = field x scale + 0.5, truncated
    DetectorType,  // a type without a DetectorKind row is 0; 2 when the gate is closed
    Polynomial,    // text of four numbers
};

enum class FieldAccess {
    ReadOnly,
    ReadWrite,  // a change is sent when the gate is open, stored in any case
    Optional,   // as ReadWrite, but read after the detector description; a
                // failed read keeps the default, a failed write is ignored
};

// One device parameter of the system set, the network part included. The
// table lists them in the order the device is read; the writable ones appear
// in the order they are written, the network ones (kSaveNetwork) first.
struct SystemField {
    const char* name;
    FieldKind kind;
    FieldAccess access;
    Gate gate;
    int32_t save;  // the "SAVE" value that makes a change permanent; 0 = read-only
    int32_t SystemParameters::*number = nullptr;
    bool SystemParameters::*flag = nullptr;
    std::string SystemParameters::*text = nullptr;
    double SystemParameters::*real = nullptr;
    double scale = 1.0;
    std::array<double, 4> SystemParameters::*polynomial = nullptr;
    // What the user may set (Number, Scaled); none: any value the device takes.
    std::optional<FieldLimit> limit = std::nullopt;
    bool ipv4 = false;              // Text: four numbers 0..255 separated by "."
    bool needsHighVoltage = false;  // offered only where the head has a high voltage
};

const std::vector<SystemField>& SystemFields();
// The row of a device name; nullptr when the table has none.
const SystemField* FindSystemField(const std::string& name);
// The row of a name the program itself uses; throws std::logic_error when
// the table lacks it.
const SystemField& SystemFieldNamed(const char* name);

// Whether the user is offered the field on this firmware and detector head:
// its gate is open and, for the high voltage and the integral channel, the
// head has them.
bool OfferedToUser(const SystemField& field, int32_t version, int32_t detectorType);
// Empty when the text is a value the user may set the field to; else the
// text the system parameters dialog shows for it.
wxString CheckSystemValue(const SystemField& field, int32_t version, const wxString& text);

// Empty when every value that a write of `next` over `current` would send
// lies within its row's limits on this firmware (CheckDeviceValue); else the
// text that refuses the first one that does not.
wxString CheckSystemChanges(const SystemParameters& next, const SystemParameters& current, int32_t version);

// The device value of a detector type answer (DETTYPE).
int32_t DetectorTypeFromDevice(int32_t value);

// Field-level helpers shared by the device model and its tests.
bool FieldDiffers(const SystemField& field, const SystemParameters& a, const SystemParameters& b);
void CopyField(const SystemField& field, const SystemParameters& from, SystemParameters& to);
// The decimal value the device gets for any field but Text and Polynomial.
int32_t DeviceValue(const SystemField& field, const SystemParameters& parameters);

// The save value of the network settings, which are made permanent on
// their own (see Box::WriteSystemParameters).
constexpr int32_t kSaveNetwork = 1;

// Firmware version from which DETID, DETTYPE2 and DETHWREV exist.
constexpr int32_t kDetectorDetailsVersion = 211;
// Firmware version from which DETTYPE exists; older devices carry type 2.
constexpr int32_t kDetectorTypeVersion = 210;

}  // namespace Vemo
