#pragma once

#include <cstdint>

#include "device/teskdevice.h"

// The part of a live-data record common to all device kinds.
class TeskDevice::ActualData {
public:
    virtual ~ActualData();

    int32_t status = 0;  // STATUS, a bit set (see Vemo::StatusBit)
};
