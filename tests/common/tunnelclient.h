#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A raw client of the simulator's USB tunnel (framing of sim/README.md), for
// tests that look at the exact requests and replies.
class TunnelClient {
public:
    struct Device {
        char kind;
        uint16_t vid;
        uint16_t pid;
        std::string path;
        std::string product;
        std::string serial;
    };

    explicit TunnelClient(const std::string& socketPath);
    ~TunnelClient();
    TunnelClient(const TunnelClient&) = delete;
    TunnelClient& operator=(const TunnelClient&) = delete;

    std::vector<Device> List();
    int Open(const std::string& path);
    int Write(const std::string& bytes, uint32_t timeoutMs = 1000);
    // n > 0: data holds the bytes; 0: nothing; < 0: error.
    int Read(std::string& data, uint32_t max, uint32_t timeoutMs);
    void Close();

    // HID helper: the text in as many 65-byte reports as it needs; the
    // result of the last write (65 when all went out).
    int WriteReport(const std::string& text);
    // Sends one command line and collects the answer line (HID reports or
    // bulk transfers) within timeoutMs; empty on time-out.
    std::string Ask(const std::string& line, bool hid, uint32_t timeoutMs = 2000);
    std::string ReadLine(bool hid, uint32_t timeoutMs);

    // Raw exchange: sends opcode + payload, returns the reply (opcode first).
    std::string Exchange(char opcode, const std::string& payload);

private:
    int fd_ = -1;
    std::string pending_;  // text received but not yet returned as a line
};

std::string TunnelU32(uint32_t v);
std::string TunnelStr(const std::string& s);
