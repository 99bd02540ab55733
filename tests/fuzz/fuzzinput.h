#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Fuzz input taken apart into the lines a device would send.
inline std::vector<std::string> FuzzLines(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n')
            lines.emplace_back();
        else
            lines.back() += static_cast<char>(data[i]);
    }
    return lines;
}
