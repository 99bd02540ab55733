#pragma once

#include <cstdint>
#include <vector>

// The device's status flags by a machine-readable name, for monitoring
// systems and files (the status line has the translated texts).
struct StatusFlag {
    int32_t mask;
    const char* name;
};

// In the order the status line reads them.
const std::vector<StatusFlag>& StatusFlags();
