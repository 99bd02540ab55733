#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/fieldlimit.h"
#include "device/opparameters.h"

// The six settings of a counting channel as rows: the device model, the
// parameter files, the operational dialog and the report all walk this one
// table, so a new channel setting is one row.

enum class ChannelFieldKind {
    Output,  // the enable flag: non-zero means on; on the wire an analog output code
    Number,  // as is
    Scaled,  // field = value / scale; value = field x scale + 0.5, truncated
};

struct ChannelField {
    const char* stem;      // device name without the channel letter: "BKGCH" for BKGCHA/BKGCHB
    const char* fileName;  // element name in a parameter file
    ChannelFieldKind kind;
    double scale;          // Scaled only; the parameter file keeps the device value
    FieldLimit limit;      // what the user may set, in the record's units
    bool OpParameters::Channel::*flag = nullptr;
    int32_t OpParameters::Channel::*number = nullptr;
    double OpParameters::Channel::*real = nullptr;
};

// In the order the device is asked for a channel, which is also the order
// of the record's members.
const std::vector<ChannelField>& ChannelFields();

// "BKGCHA" for channel 0, "BKGCHB" for channel 1.
std::string DeviceName(const ChannelField& field, int channel);
// The field as one decimal value, as the device answers it and a parameter
// file stores it (Output gives 1 or 0; ChannelWrites sends the output code).
// Throws std::out_of_range when a Scaled field does not fit 32 bits.
int32_t ToDevice(const ChannelField& field, const OpParameters::Channel& channel);
void FromDevice(const ChannelField& field, int32_t value, OpParameters::Channel& channel);
// What the user may set on a device of this firmware version. Output: 0 to 1.
ValueRange RangeAt(const ChannelField& field, int32_t version);
// The row of a device name without its channel letter ("LLCH"); throws
// std::logic_error when the table has none.
const ChannelField& ChannelFieldNamed(const char* stem);

// One "!NAME value" of a channel write.
struct ChannelWrite {
    std::string name;
    int32_t value;
};

// Every setting of both channels as the device takes it: channel A's rows,
// channel B's rows, then the two analog output codes. Everything is converted
// here, so a value that does not fit throws before anything is sent.
std::vector<ChannelWrite> ChannelWrites(const OpParameters& parameters);
// Empty when every setting of both channels lies within its row's limits on
// this firmware (CheckDeviceValue); else the text that refuses the first one
// that does not. The outputs are codes the program makes, not user values.
wxString CheckChannelValues(const OpParameters& parameters, int32_t version);
