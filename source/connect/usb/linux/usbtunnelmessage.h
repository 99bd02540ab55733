/*
 * Builds request payloads and parses reply payloads for the simulator tunnel; the session adds the
 * frame header around them. The writer appends to one buffer through chained calls. The reader
 * walks a borrowed payload with a cursor.
 */
#pragma once

#include <cstdint>
#include <string>

namespace Connection {

// Payload encoding of the simulator's USB tunnel: little-endian integers,
// strings as a u16 byte length and UTF-8 bytes.
class USBTunnelWriter {
public:
    USBTunnelWriter& U16(uint16_t v) { return Le(v, 2); }
    USBTunnelWriter& U32(uint32_t v) { return Le(v, 4); }
    USBTunnelWriter& Str(const std::string& s) {
        U16(static_cast<uint16_t>(s.size()));
        return Bytes(s.data(), s.size());
    }
    USBTunnelWriter& Bytes(const void* data, size_t size) {
        bytes_.append(static_cast<const char*>(data), size);
        return *this;
    }
    const std::string& Get() const { return bytes_; }

private:
    // Lowest byte first: U16(0x1234) appends 0x34, then 0x12.
    USBTunnelWriter& Le(uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    std::string bytes_;
};

// Reads a reply payload; a read past the end clears Ok() and yields zeros.
class USBTunnelReader {
public:
    // Keeps a reference, so the payload string must outlive the reader.
    explicit USBTunnelReader(const std::string& payload) : data_(payload) {}
    uint8_t U8() { return static_cast<uint8_t>(Le(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Le(2)); }
    // The four bytes are taken as signed, so FF FF FF FF reads as -1.
    int32_t I32() { return static_cast<int32_t>(Le(4)); }
    std::string Str() { return Bytes(U16()); }
    std::string Bytes(size_t n) {
        if (!Need(n))
            return std::string();
        std::string s = data_.substr(pos_, n);
        pos_ += n;
        return s;
    }
    bool Ok() const { return ok_; }

private:
    bool Need(size_t n) {
        // Failure is sticky: after one short read, every later read fails too, even one that would
        // fit.
        if (data_.size() - pos_ < n)
            ok_ = false;
        return ok_;
    }
    uint32_t Le(int n) {
        if (!Need(static_cast<size_t>(n)))
            return 0;
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(data_[pos_ + i])) << (8 * i);
        pos_ += static_cast<size_t>(n);
        return v;
    }
    const std::string& data_;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace Connection
