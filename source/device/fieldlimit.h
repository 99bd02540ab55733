#pragma once

#include <cstdint>
#include <string>
#include <wx/string.h>

// What the user may set for a numeric device field. The dialogs' validators,
// the command line and the parameter files all ask these rows, so a value
// one front end refuses is refused by every other.

// A limit that a firmware release may have moved: `before` below
// fromVersion (x 100), `from` from it on; fromVersion 0 means it never moved.
struct VersionedLimit {
    double before = 0.0;
    int32_t fromVersion = 0;
    double from = 0.0;

    double At(int32_t version) const { return fromVersion != 0 && version >= fromVersion ? from : before; }
};

struct ValueRange {
    double min;
    double max;
};

struct FieldLimit {
    VersionedLimit min;
    VersionedLimit max;
    // How a real number is shown ("%1.1lf"); nullptr for a whole number.
    const wchar_t* format = nullptr;

    ValueRange At(int32_t version) const { return ValueRange{min.At(version), max.At(version)}; }
    bool Real() const { return format != nullptr; }
};

// A limit no firmware release has moved.
constexpr FieldLimit FixedLimit(double min, double max, const wchar_t* format = nullptr) {
    return FieldLimit{VersionedLimit{min, 0, 0.0}, VersionedLimit{max, 0, 0.0}, format};
}

// Empty when the text is a number the field takes on this firmware; else the
// text the dialogs show for it ("Not a number", "Number must be in range
// 0.0..1200.0"). `separator` is the decimal separator of a real number.
wxString CheckFieldValue(const FieldLimit& limit, int32_t version, const wxString& text, wxChar separator = '.');

// Empty when the value that goes on the wire (the field's value x scale,
// rounded as the device takes it) lies within the limit on this firmware;
// else the text that refuses it, naming the parameter by its device name.
// The last check before a value is sent, whatever command sends it.
wxString CheckDeviceValue(const std::string& name, const FieldLimit& limit, int32_t version, int32_t deviceValue,
                          double scale = 1.0);
