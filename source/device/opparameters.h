#pragma once

#include <cstdint>
#include <utility>

// The operational parameters of the two counting channels, A first. Shared by
// the device model, the main window, the dialog and the parameter files.
struct OpParameters {
    struct Channel {
        bool enable = false;  // drives an analog output (ANOUTCHx non-zero)
        int32_t lowerLevel = 0;  // keV, LLCHx
        int32_t upperLevel = 0;  // keV, ULCHx
        double bkg = 0.0;        // counts per second, BKGCHx (hundredths on the wire)
        int32_t smooth = 0;      // seconds, SMOOTHCHx
        int32_t range = 0;       // counts per second per volt, RANGECHx
        bool operator==(const Channel& other) const;
        bool operator!=(const Channel& other) const { return !(*this == other); }
    };

    Channel channel[2];  // [0] = A, [1] = B

    Channel& operator[](int index) { return channel[index]; }
    const Channel& operator[](int index) const { return channel[index]; }
    bool operator==(const OpParameters& other) const;
    bool operator!=(const OpParameters& other) const { return !(*this == other); }
};

// The ANOUTCHA and ANOUTCHB values for the two enable flags: A drives output
// 1; B drives output 2 when A is on, else output 1; 0 means off.
std::pair<int32_t, int32_t> AnalogOutputCodes(bool enableA, bool enableB);
