#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "faults.h"
#include "flash.h"
#include "hostlink.h"
#include "options.h"

// The device's USB bootloader: identification, erase, programming of Intel
// HEX records (parsed here, with their own extended-address state), the
// CRC-16/XMODEM of a flash range and the stored code checksum. Answers are
// "=" + NAME + "=" + value, NAME being the command up to its first blank.
class Bootloader {
public:
    // Boot flash, configuration words and uncached aliases: data records at
    // or above this mapped address are skipped without error.
    static constexpr uint32_t kSkipFrom = 0x9FC00000;
    static constexpr uint32_t kCachedAlias = 0x80000000;

    Bootloader(const Options& options, Faults& faults);
    void SetRunHook(std::function<void()> hook) { runHook_ = std::move(hook); }

    Reply Execute(const std::string& line);
    // Fresh start of the bootloader: record state cleared.
    void Reset();

    int Version() const { return version_; }
    int AppStatus();
    bool CorruptFlash(uint32_t address);  // 0: first programmed byte
    bool FlashCrc(uint32_t start, uint32_t length, uint16_t& crc);

private:
    Reply Program(const std::string& arg);
    Reply Crc(const std::string& arg);
    // False for a data record not wholly inside the flash window.
    bool ApplyRecord(const std::vector<uint8_t>& record);
    static Reply Answer(const std::string& name, const std::string& value);
    // An ERROR answer to what the host sent (a record or range it should
    // never have sent); in strict mode it also ends the run.
    Reply Refuse(const std::string& name, const std::string& error, const std::string& line) const;

    std::mutex mutex_;
    Faults& faults_;
    Flash flash_;
    uint32_t extended_ = 0;
    int version_;
    int eraseMs_;
    bool strict_;
    std::function<void()> runHook_;
};
