/*
 * Reads and changes device parameters by name on copies taken from the session: the firmware
 * version, the system parameters and the channel parameters are copied when the object is built. A
 * name is upper-cased and matched first against the channel fields of both channels, then against
 * the system fields, whose firmware gate and offer to the user are checked. Set checks and parses
 * a value into the copies and marks that side as changed. Apply hands only the changed sides to
 * the session's write in one call and clears the marks. The listing methods read the same copies.
 */
#include "session/parameteraccess.h"

#include <cmath>
#include <limits>
#include <optional>
#include <wx/translation.h>

#include "device/channelfields.h"
#include "device/scaling.h"
#include "device/vemo/systemfields.h"
#include "session/devicesession.h"
#include "util/numbercheck.h"
#include "util/wruntimeerror.h"

namespace {

wxString Number(double value) {
    // "%.10g" keeps up to ten significant digits and drops trailing zeros, so 2.5 reads "2.5" and
    // 0.000000000001 reads "1e-12".
    return wxString::Format("%.10g", value);
}

std::string Upper(const std::string& name) {
    std::string upper = name;
    // Only ASCII a to z is raised, so "detvolt" becomes "DETVOLT" and every other byte, UTF-8
    // included, stays as it is.
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

// A channel field's device name: the row and the channel, or nullptr.
const ChannelField* FindChannelField(const std::string& name, int* channel) {
    // Each field is tried with channel 0, then channel 1, and the first matching name wins;
    // *channel is written only on a match.
    for (const ChannelField& field : ChannelFields())
        for (int c = 0; c < 2; ++c)
            if (DeviceName(field, c) == name) {
                *channel = c;
                return &field;
            }
    return nullptr;
}

[[noreturn]] void ThrowUnknown(const std::string& name) {
    throw wruntime_error(wxString::Format(_("Unknown parameter: %s"), wxString::FromUTF8(name)));
}

[[noreturn]] void ThrowInvalid(const std::string& name, const wxString& value) {
    throw wruntime_error(wxString::Format(_("Invalid value for %s: %s"), wxString::FromUTF8(name), value));
}

// The dialogs' own message, named: on a command line several values may be wrong.
void Refuse(const std::string& name, const wxString& message) {
    // An empty message means the check passed; otherwise the upper-cased name is put before it, as
    // "DETVOLT: " followed by the message.
    if (!message.empty())
        throw wruntime_error(wxString::FromUTF8(name) + ": " + message);
}

// Numbers as the dialogs read them (strtol and strtod rules, the whole text).
double ParseNumber(const std::string& name, const wxString& text, bool whole) {
    // Whole numbers also come back as double, so both kinds leave through one type; the real
    // branch additionally refuses a result that is not finite.
    if (whole) {
        const std::optional<long> value = NumberCheck::ParseWhole(text, true);
        if (!value)
            ThrowInvalid(name, text);
        return static_cast<double>(*value);
    }
    const std::optional<double> value = NumberCheck::ParseReal(text, true, '.');
    if (!value || !std::isfinite(*value))
        ThrowInvalid(name, text);
    return *value;
}

int32_t ParseWhole(const std::string& name, const wxString& text) {
    const double value = ParseNumber(name, text, true);
    // A long may be wider than int32_t; this test keeps the cast in range, so "3000000000" is
    // refused rather than wrapped.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        ThrowInvalid(name, text);
    return static_cast<int32_t>(value);
}

wxString SystemValue(const Vemo::SystemField& field, const Vemo::SystemParameters& p) {
    switch (field.kind) {
    case Vemo::FieldKind::Number:
    case Vemo::FieldKind::DetectorType:
        // A detector type is shown as the plain integer, like a number.
        return wxString::Format("%d", p.*field.number);
    case Vemo::FieldKind::Flag:
        return p.*field.flag ? "1" : "0";
    case Vemo::FieldKind::Text:
        return wxString::FromUTF8(p.*field.text);
    case Vemo::FieldKind::Scaled:
        return Number(p.*field.real);
    case Vemo::FieldKind::Polynomial: {
        const auto& c = p.*field.polynomial;
        // The four coefficients are joined by commas, each in Number's form, which is why IsText
        // counts a polynomial as text.
        return Number(c[0]) + "," + Number(c[1]) + "," + Number(c[2]) + "," + Number(c[3]);
    }
    }
    return wxString();
}

bool IsText(const Vemo::SystemField& field) {
    return field.kind == Vemo::FieldKind::Text || field.kind == Vemo::FieldKind::Polynomial;
}

void SetSystemValue(const Vemo::SystemField& field, const wxString& text, Vemo::SystemParameters& p) {
    switch (field.kind) {
    case Vemo::FieldKind::Number:
        p.*field.number = ParseWhole(field.name, text);
        break;
    case Vemo::FieldKind::Flag: {
        const int32_t flag = ParseWhole(field.name, text);
        // Only 0 and 1 are taken; "2" or "-1" is refused rather than read as on.
        if (flag != 0 && flag != 1)
            ThrowInvalid(field.name, text);
        p.*field.flag = flag == 1;
        break;
    }
    case Vemo::FieldKind::Text:
        if (text.empty())
            ThrowInvalid(field.name, text);
        p.*field.text = text.utf8_string();
        break;
    case Vemo::FieldKind::Scaled: {
        const double value = ParseNumber(field.name, text, false);
        try {
            // The scaled result is discarded: the call only tests that the value fits the device's
            // scale, and its out_of_range becomes the usual invalid-value error.
            ScaleToDevice(value, field.scale);  // what the device can take
        } catch (const std::out_of_range&) {
            ThrowInvalid(field.name, text);
        }
        p.*field.real = value;
        break;
    }
    case Vemo::FieldKind::DetectorType:
    case Vemo::FieldKind::Polynomial:
        break;  // read-only
    }
}

wxString ChannelValue(const ChannelField& field, const OpParameters::Channel& channel) {
    if (field.kind == ChannelFieldKind::Scaled)
        return Number(channel.*field.real);
    // Every non-Scaled kind is shown as the integer ToDevice gives.
    return wxString::Format("%d", ToDevice(field, channel));
}

}  // namespace

// The copies are taken once: later changes in the session are not seen here, and Set changes only
// these copies.
ParameterAccess::ParameterAccess(DeviceSession& session)
    : session_(session),
      version_(session.FirmwareVersion()),
      system_(session.SystemParameters()),
      channels_(session.ChannelParameters()) {}

ParameterAccess::Entry ParameterAccess::Get(const std::string& name) const {
    const std::string upper = Upper(name);
    int channel = 0;
    if (const ChannelField* field = FindChannelField(upper, &channel))
        return Entry{upper, ChannelValue(*field, channels_[channel]), false};
    const Vemo::SystemField* field = Vemo::FindSystemField(upper);
    if (!field)
        ThrowUnknown(upper);
    const int32_t version = version_;
    // Two checks give two messages: the gate says whether this firmware has the field, and
    // OfferedToUser whether the fitted head's type offers it. Version 123 prints as 123 / 100 = 1
    // and 123 % 100 = 23, that is "1.23", and 105 prints as "1.05".
    if (!field->gate.Open(version, system_.detectorType))
        throw wruntime_error(wxString::Format(_("Parameter %s is not offered by firmware %d.%02d."),
                                              wxString::FromUTF8(upper), version / 100, version % 100));
    if (!Vemo::OfferedToUser(*field, version, system_.detectorType))
        throw wruntime_error(wxString::Format(_("Parameter %s is not offered by the detector head (type %d)."),
                                              wxString::FromUTF8(upper), system_.detectorType));
    return Entry{upper, SystemValue(*field, system_), IsText(*field)};
}

void ParameterAccess::Set(const std::string& name, const wxString& value) {
    const std::string upper = Upper(name);
    int channel = 0;
    if (const ChannelField* field = FindChannelField(upper, &channel)) {
        // The field's limit is checked on the text before parsing; every kind except Scaled must
        // then parse as a whole number.
        Refuse(upper, CheckFieldValue(field->limit, version_, value));
        const double number = ParseNumber(upper, value, field->kind != ChannelFieldKind::Scaled);
        OpParameters::Channel& c = channels_[channel];
        // An Output field takes any nonzero number as on; a Number field is cast from the whole
        // value.
        if (field->kind == ChannelFieldKind::Output)
            c.*field->flag = number != 0;
        else if (field->kind == ChannelFieldKind::Number)
            c.*field->number = static_cast<int32_t>(number);
        else
            c.*field->real = number;
        channelsChanged_ = true;
        return;
    }
    // Get is called only for its refusals, and its result is dropped; once it returns, the name is
    // known, so the next line's dereference has a field.
    Get(upper);  // refuses what the model lacks or the firmware does not offer
    const Vemo::SystemField& field = *Vemo::FindSystemField(upper);
    if (field.access == Vemo::FieldAccess::ReadOnly)
        throw wruntime_error(wxString::Format(_("Parameter %s is read-only."), wxString::FromUTF8(upper)));
    Refuse(upper, Vemo::CheckSystemValue(field, version_, value));
    // SetSystemValue can still throw on a bad value; in that case systemChanged_ stays as it was.
    SetSystemValue(field, value, system_);
    systemChanged_ = true;
}

void ParameterAccess::Apply() {
    const bool system = systemChanged_;
    const bool channels = channelsChanged_;
    // The marks are cleared before the write, so a write that throws leaves them cleared, and a
    // second Apply sends nothing until Set is called again.
    systemChanged_ = channelsChanged_ = false;
    // Only the changed sides are passed; an unchanged side goes as nullptr.
    if (system || channels)
        session_.WriteSettings(system ? &system_ : nullptr, channels ? &channels_ : nullptr);
}

std::vector<ParameterAccess::Entry> ParameterAccess::SystemEntries() const {
    std::vector<Entry> entries;
    for (const Vemo::SystemField& field : Vemo::SystemFields()) {
        int channel = 0;
        if (FindChannelField(field.name, &channel))
            continue;  // shown with its channel, in the channel's units
        // System fields go through the same version and detector-type offer check as Get.
        if (Vemo::OfferedToUser(field, version_, system_.detectorType))
            entries.push_back(Entry{field.name, SystemValue(field, system_), IsText(field)});
    }
    return entries;
}

std::vector<ParameterAccess::Entry> ParameterAccess::ChannelEntries(int channel) const {
    std::vector<Entry> entries;
    // Every channel field is listed for the channel, with no offer check.
    for (const ChannelField& field : ChannelFields())
        entries.push_back(Entry{DeviceName(field, channel), ChannelValue(field, channels_[channel]), false});
    return entries;
}
