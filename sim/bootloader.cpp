/*
 * Runs the bootloader side of the simulator: Execute splits a host line into command and argument,
 * answers RUN and BLOADER without locking, and handles everything else under mutex_ against the
 * simulated flash. Program checks a hex-encoded Intel HEX record and hands it to ApplyRecord,
 * which keeps the extended address base in extended_ from one record to the next. That base is
 * cleared by ERS, by Reset and by any record that is neither data nor an address record. The
 * control-side helpers AppStatus, CorruptFlash and FlashCrc take the same mutex, and every address
 * is ORed with kCachedAlias before it reaches the flash.
 */
#include "bootloader.h"

#include <cstdlib>

#include "strict.h"

namespace {

// Each byte must be exactly two hex digits: "0A1b" gives {0x0A, 0x1B}. An odd length is rejected.
// The sign and blank checks on the first character are needed because strtol would accept "+5" or
// " 5". Bytes are appended to what the vector already holds.
bool ParseHexBytes(const std::string& text, std::vector<uint8_t>& bytes) {
    if (text.empty() || text.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        char pair[3] = {text[i], text[i + 1], 0};
        char* end = nullptr;
        long v = std::strtol(pair, &end, 16);
        if (*end != '\0' || pair[0] == '-' || pair[0] == '+' || pair[0] == ' ')
            return false;
        bytes.push_back(static_cast<uint8_t>(v));
    }
    return true;
}

// At most eight digits and no "0x" prefix, so the value always fits in 32 bits and strtoul needs
// no end check.
bool ParseHex32(const std::string& text, uint32_t& value) {
    if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    value = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
    return true;
}

}  // namespace

Bootloader::Bootloader(const Options& options, Faults& faults)
    : faults_(faults), flash_(options.flashEmpty), version_(options.bootVersion), eraseMs_(options.eraseMs),
      strict_(options.strict) {}

Reply Bootloader::Answer(const std::string& name, const std::string& value) {
    return Reply::Line("=" + name + "=" + value);
}

// The answer keeps the usual "=NAME=" form, so a host sees for example "=PRG=ERROR checksum".
Reply Bootloader::Refuse(const std::string& name, const std::string& error, const std::string& line) const {
    if (strict_)
        EndRunStrict("bootloader refused: \"" + line + "\" (" + error + ")");
    return Answer(name, "ERROR " + error);
}

void Bootloader::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    extended_ = 0;
}

// The name is the command minus its first character, so "?CRC 0,10" is answered as "=CRC=…". RUN
// and BLOADER give no reply and are handled before the lock is taken.
Reply Bootloader::Execute(const std::string& line) {
    const auto blank = line.find(' ');
    const std::string command = line.substr(0, blank);
    const std::string name = command.substr(1);
    const std::string arg = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (command == "!RUN") {
        if (runHook_)
            runHook_();
        return Reply::None();
    }
    if (command == "!BLOADER")
        return Reply::None();  // already running
    std::lock_guard<std::mutex> lock(mutex_);
    if (command == "?DEV")
        return Answer(name, "BOOTLOADER");
    if (command == "?VER")
        return Answer(name, std::to_string(version_));
    // Erasing also drops the extended base, so a new image starts from address 0. The reply
    // carries eraseMs_ as its delay.
    if (command == "!ERS") {
        flash_.Erase();
        extended_ = 0;
        return Reply::Line("=ERS=OK", eraseMs_);  // page erases take their time
    }
    if (command == "!PRG")
        return Program(arg);
    if (command == "?CRC")
        return Crc(arg);
    // Application status and stored checksums came with version 1.01.
    if (command == "?APP" && version_ > 100)
        return Answer(name, std::to_string(flash_.AppStatus()));
    if (command == "!FIN" && version_ > 100) {
        flash_.StoreChecksum();
        return Answer(name, "OK");
    }
    return Reply::Line("=ERR=unknown command");
}

// The fault counter is consulted before parsing, so every !PRG counts, even a malformed one. A
// record is count, address high, address low, type, count data bytes and a checksum, so its size
// must be count + 5. The end-of-file record "00000001FF" has 5 bytes and a sum of 0x100, which is
// 0 modulo 256, so it passes.
Reply Bootloader::Program(const std::string& arg) {
    if (faults_.CountPrgAndCheckFail())
        return Answer("PRG", "ERROR flash write failed");
    std::vector<uint8_t> record;
    if (!ParseHexBytes(arg, record) || record.size() < 5 || record.size() != record[0] + 5u)
        return Refuse("PRG", "malformed record", "!PRG " + arg);
    uint8_t sum = 0;
    for (uint8_t b : record)
        sum = static_cast<uint8_t>(sum + b);
    if (sum != 0)
        return Refuse("PRG", "checksum", "!PRG " + arg);
    if (!ApplyRecord(record))
        return Refuse("PRG", "address outside flash", "!PRG " + arg);
    return Answer("PRG", "OK");
}

// A data record (type 00) lands at (offset + extended_) | kCachedAlias. For example, a type 04
// record with value 0x1D00 sets the base to 0x1D000000, and a data record at offset 0x0010 then
// goes to 0x9D000010. That is below kSkipFrom, so it is programmed. Records at or above kSkipFrom
// succeed without writing. Type 02 sets the base to value × 16. The value is read only when the
// record has at least two data bytes.
bool Bootloader::ApplyRecord(const std::vector<uint8_t>& record) {
    const uint8_t count = record[0];
    const uint32_t offset = static_cast<uint32_t>(record[1] << 8 | record[2]);
    const uint8_t type = record[3];
    const uint32_t value = count >= 2 ? static_cast<uint32_t>(record[4] << 8 | record[5]) : 0;
    switch (type) {
        case 0x00: {
            uint32_t address = (offset + extended_) | kCachedAlias;
            return address >= kSkipFrom || flash_.Program(address, record.data() + 4, count);
        }
        case 0x02: extended_ = value * 16; break;
        case 0x04: extended_ = value << 16; break;
        default: extended_ = 0; break;  // end of file, start addresses
    }
    return true;
}

// The argument is "start,length" in hex. For example, "1D000000,100" checks 0x100 bytes from
// 0x9D000000, and the CRC is answered in decimal.
Reply Bootloader::Crc(const std::string& arg) {
    const auto comma = arg.find(',');
    uint32_t start = 0;
    uint32_t length = 0;
    uint16_t crc = 0;
    if (comma == std::string::npos || !ParseHex32(arg.substr(0, comma), start) ||
        !ParseHex32(arg.substr(comma + 1), length))
        return Refuse("CRC", "syntax", "?CRC " + arg);
    if (!flash_.Crc(start | kCachedAlias, length, crc))
        return Refuse("CRC", "range", "?CRC " + arg);
    return Answer("CRC", std::to_string(crc));
}

int Bootloader::AppStatus() {
    std::lock_guard<std::mutex> lock(mutex_);
    return flash_.AppStatus();
}

// With address 0, the flash's first programmed address is used, or Flash::kBase when
// ProgrammedStart returns 0xFFFFFFFF.
bool Bootloader::CorruptFlash(uint32_t address) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (address == 0)
        address = flash_.ProgrammedStart() == 0xFFFFFFFF ? Flash::kBase : flash_.ProgrammedStart();
    return flash_.Corrupt(address | kCachedAlias);
}

// The start gets the same alias as a host ?CRC, so control and host checks agree on the range.
bool Bootloader::FlashCrc(uint32_t start, uint32_t length, uint16_t& crc) {
    std::lock_guard<std::mutex> lock(mutex_);
    return flash_.Crc(start | kCachedAlias, length, crc);
}
