/*
 * Builds the channel-setting table once and runs every per-field operation through its member
 * pointers: a row's kind says which of flag, number or real is set, and ToDevice and FromDevice
 * switch on it. CheckChannelValues and ChannelWrites walk channel 0's rows, then channel 1's.
 */
#include "device/channelfields.h"

#include <cstring>
#include <stdexcept>

#include "device/scaling.h"

namespace {

using C = OpParameters::Channel;
// Indexed by the channel number, so DeviceName takes only 0 or 1.
constexpr const char* kChannelLetter[2] = {"A", "B"};


ChannelField Output(const char* stem, const char* fileName, bool C::*member) {
    ChannelField f{stem, fileName, ChannelFieldKind::Output, 1.0, FixedLimit(0, 1)};
    f.flag = member;
    return f;
}

ChannelField Number(const char* stem, const char* fileName, int32_t C::*member, FieldLimit limit) {
    ChannelField f{stem, fileName, ChannelFieldKind::Number, 1.0, limit};
    f.number = member;
    return f;
}

ChannelField Scaled(const char* stem, const char* fileName, double C::*member, double scale, FieldLimit limit) {
    ChannelField f{stem, fileName, ChannelFieldKind::Scaled, scale, limit};
    f.real = member;
    return f;
}

std::vector<ChannelField> BuildTable() {
    // Worked limits: at firmware 223 SMOOTHCH takes 1 to 99 and at 224 it takes 0 to 99; RANGECH's
    // maximum is 1000000 below 225 and 10000000 from 225 on.
    return {
        Output("ANOUTCH", "enable", &C::enable),
        Number("LLCH", "lowerLevel", &C::lowerLevel, FixedLimit(0, 2000)),
        Number("ULCH", "upperLevel", &C::upperLevel, FixedLimit(0, 2000)),
        Scaled("BKGCH", "bkg", &C::bkg, Scale::kBackground, FixedLimit(0, 100.0, L"%1.2lf")),
        // 2.23 allowed longer smoothing, 2.24 allowed switching it off.
        Number("SMOOTHCH", "smooth", &C::smooth, FieldLimit{VersionedLimit{1, 224, 0}, VersionedLimit{10, 223, 99}}),
        Number("RANGECH", "range", &C::range,
               FieldLimit{VersionedLimit{100, 0, 0}, VersionedLimit{1000000, 225, 10000000}}),
    };
}

}  // namespace

const std::vector<ChannelField>& ChannelFields() {
    static const std::vector<ChannelField> table = BuildTable();
    return table;
}

std::string DeviceName(const ChannelField& field, int channel) {
    return std::string(field.stem) + kChannelLetter[channel];
}

// A Scaled row rounds on the way out, e.g. bkg 2.5 at scale 100 gives 250.5, truncated to 250.
int32_t ToDevice(const ChannelField& field, const OpParameters::Channel& channel) {
    switch (field.kind) {
    case ChannelFieldKind::Output:
        return channel.*field.flag ? 1 : 0;
    case ChannelFieldKind::Number:
        return channel.*field.number;
    case ChannelFieldKind::Scaled:
        return ScaleToDevice(channel.*field.real, field.scale);
    }
    return 0;
}

// Any non-zero value turns an Output row on, so an output code of 2 read back gives true; a Scaled
// value is divided, so 250 becomes 2.5.
void FromDevice(const ChannelField& field, int32_t value, OpParameters::Channel& channel) {
    switch (field.kind) {
    case ChannelFieldKind::Output:
        channel.*field.flag = value != 0;
        break;
    case ChannelFieldKind::Number:
        channel.*field.number = value;
        break;
    case ChannelFieldKind::Scaled:
        channel.*field.real = ScaleFromDevice(value, field.scale);
        break;
    }
}

ValueRange RangeAt(const ChannelField& field, int32_t version) {
    return field.limit.At(version);
}

const ChannelField& ChannelFieldNamed(const char* stem) {
    for (const ChannelField& field : ChannelFields())
        if (std::strcmp(field.stem, stem) == 0)
            return field;
    throw std::logic_error(std::string("no channel field ") + stem);
}

// Stops at the first refusal, A before B; the comparison is on the wire scale, so bkg 2.5 is
// checked as 250 against 0 to 10000.
wxString CheckChannelValues(const OpParameters& parameters, int32_t version) {
    for (int c = 0; c < 2; ++c)
        for (const ChannelField& field : ChannelFields()) {
            if (field.kind == ChannelFieldKind::Output)
                continue;
            const wxString refused = CheckDeviceValue(DeviceName(field, c), field.limit, version,
                                                      ToDevice(field, parameters[c]), field.scale);
            if (!refused.empty())
                return refused;
        }
    return wxString();
}

std::vector<ChannelWrite> ChannelWrites(const OpParameters& parameters) {
    std::vector<ChannelWrite> writes;
    // Points at the table's single Output row after the loop; both channels see the same row, so
    // it is kept rather than queued.
    const ChannelField* output = nullptr;
    for (int c = 0; c < 2; ++c) {
        for (const ChannelField& field : ChannelFields()) {
            if (field.kind == ChannelFieldKind::Output)
                output = &field;
            else
                writes.push_back({DeviceName(field, c), ToDevice(field, parameters[c])});
        }
    }
    // The outputs go last: channel B's code depends on whether A is on.
    const auto codes = AnalogOutputCodes(parameters[0].*output->flag, parameters[1].*output->flag);
    // With A off and B on the codes are 0 and 1, so ANOUTCHB drives output 1.
    writes.push_back({DeviceName(*output, 0), codes.first});
    writes.push_back({DeviceName(*output, 1), codes.second});
    return writes;
}
