/*
 * Models the flash as a byte array in which 0xFF means erased, and tracks the lowest and highest
 * address programmed since the last erase. StoreChecksum records a CRC over that range. AppStatus
 * compares that CRC with the current bytes, so any later change inside the range reads as a
 * checksum failure.
 */
#include "flash.h"

#include <algorithm>

uint16_t Crc16Xmodem(const uint8_t* data, size_t length) {
    // An MSB-first CRC with a zero start value and no final inversion.
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// A device leaves the factory with an application in flash; its content is a
// fixed pattern here, with the checksum stored as after an update.
Flash::Flash(bool empty) : bytes_(kSize, 0xFF) {
    // An empty flash stays all 0xFF with no stored checksum, so AppStatus reports 1.
    if (empty)
        return;
    const uint32_t length = 0x18000;
    uint32_t x = 0x12345678;
    for (uint32_t i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        bytes_[i] = static_cast<uint8_t>(x >> 16);
    }
    low_ = kBase;
    high_ = kBase + length;
    StoreChecksum();
}

void Flash::Erase() {
    std::fill(bytes_.begin(), bytes_.end(), 0xFF);
    // Inverted sentinels: the first Program lowers low_ and raises high_, and until then
    // StoreChecksum sees high_ <= low_ and stores nothing.
    low_ = 0xFFFFFFFF;
    high_ = 0;
    stored_ = false;
}

bool Flash::Program(uint32_t address, const uint8_t* data, size_t length) {
    // Written as length > kEnd - address so that address + length cannot wrap around 32 bits.
    if (address < kBase || address > kEnd || length > kEnd - address)
        return false;
    for (size_t i = 0; i < length; ++i)
        bytes_[address - kBase + i] &= data[i];
    if (length > 0) {
        low_ = std::min(low_, address);
        high_ = std::max<uint32_t>(high_, address + static_cast<uint32_t>(length));
    }
    return true;
}

bool Flash::Crc(uint32_t start, uint32_t length, uint16_t& crc) const {
    if (start < kBase || start > kEnd || length > kEnd - start)
        return false;
    crc = Crc16Xmodem(bytes_.data() + (start - kBase), length);
    return true;
}

void Flash::StoreChecksum() {
    stored_ = high_ > low_;
    if (!stored_)
        return;
    storedStart_ = low_;
    storedLength_ = high_ - low_;
    Crc(storedStart_, storedLength_, storedCrc_);
}

int Flash::AppStatus() const {
    // A blank memory reads as empty even while a checksum is stored.
    if (std::all_of(bytes_.begin(), bytes_.end(), [](uint8_t b) { return b == 0xFF; }))
        return 1;
    uint16_t crc = 0;
    if (stored_ && Crc(storedStart_, storedLength_, crc) && crc == storedCrc_)
        return 0;
    return 2;
}

bool Flash::Corrupt(uint32_t address) {
    if (address < kBase || address >= kEnd)
        return false;
    bytes_[address - kBase] ^= 0x01;
    return true;
}
