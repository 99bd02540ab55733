#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

uint16_t Crc16Xmodem(const uint8_t* data, size_t length);

// The application flash of the device's microcontroller: a window of the
// target's (cached, kseg0) address map. Programming can only clear bits, as
// on real flash, so a host that forgets to erase gets a wrong checksum.
class Flash {
public:
    static constexpr uint32_t kBase = 0x9D006000;
    static constexpr uint32_t kSize = 0x3A000;
    static constexpr uint32_t kEnd = kBase + kSize;

    explicit Flash(bool empty);

    void Erase();
    // Address already mapped to the cached alias; false when any byte lies
    // outside the window.
    bool Program(uint32_t address, const uint8_t* data, size_t length);
    bool Crc(uint32_t start, uint32_t length, uint16_t& crc) const;
    // !FIN: remembers the checksum of the programmed range.
    void StoreChecksum();
    // 0 code validated, 1 memory empty, 2 checksum failure.
    int AppStatus() const;
    // Flips the low bit of one byte; false outside the window.
    bool Corrupt(uint32_t address);
    uint32_t ProgrammedStart() const { return low_; }

private:
    std::vector<uint8_t> bytes_;
    uint32_t low_ = 0xFFFFFFFF;  // programmed range since the last erase
    uint32_t high_ = 0;
    bool stored_ = false;
    uint32_t storedStart_ = 0;
    uint32_t storedLength_ = 0;
    uint16_t storedCrc_ = 0;
};
