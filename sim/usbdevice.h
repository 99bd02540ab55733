#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "framepacer.h"
#include "hostlink.h"

// Identity of a device on the simulated bus, as an enumeration reports it.
struct UsbIdentity {
    char kind;  // 'H' HID, 'B' vendor bulk
    uint16_t vid;
    uint16_t pid;
    std::string path;
    std::string product;
    std::string serial;
};

// One attached USB device: its OUT data goes to the firmware (through a host
// link on the device's own thread), the firmware's output waits in the IN
// queue for the host's reads. HID devices move 65-byte reports (report id 0,
// 64 payload bytes, zero-padded); bulk devices move raw bytes on 0x01/0x81.
// A device that is removed is "gone" for every session that opened it.
class UsbDevice {
public:
    enum Error { kIo = -1, kAccess = -3, kGone = -4, kTimeout = -7 };

    // link may be null: the device is silent and swallows what it gets.
    UsbDevice(UsbIdentity identity, std::shared_ptr<HostLink> link, bool pace, int bulkPacketsPerFrame);
    ~UsbDevice();
    UsbDevice(const UsbDevice&) = delete;
    UsbDevice& operator=(const UsbDevice&) = delete;

    const UsbIdentity& Identity() const { return identity_; }
    const std::shared_ptr<HostLink>& Link() const { return link_; }

    // Host side, called by tunnel sessions.
    int Open(uint64_t session);
    void Release(uint64_t session);
    int Write(const std::string& data, int timeoutMs);
    int Read(std::string& data, size_t max, int timeoutMs);

    // Device side.
    void PushIn(const std::string& bytes);
    void Remove();  // unplugged or re-enumerated: every session sees it gone
    bool Gone();

private:
    void Worker();
    bool WaitUntil(FramePacer::Clock::time_point t);
    int WriteHid(const std::string& data);
    int WriteBulk(const std::string& data, int timeoutMs);

    UsbIdentity identity_;
    std::shared_ptr<HostLink> link_;
    bool hid_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool gone_ = false;
    uint64_t owner_ = 0;
    std::string out_;
    std::deque<std::string> in_;  // HID: one payload per entry; bulk: chunks
    size_t inBytes_ = 0;
    FramePacer inPacer_;
    FramePacer outPacer_;
    std::thread worker_;
};
