#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "loopback.h"

// A loopback TCP relay between the program and a device (vemo-sim) that keeps
// every byte the program sends, so a test can read the conversation on the
// wire while a real device answers. One connection at a time; a new one
// replaces the old.
class WireTap {
public:
    using Clock = std::chrono::steady_clock;

    explicit WireTap(int upstreamPort);
    ~WireTap();
    WireTap(const WireTap&) = delete;
    WireTap& operator=(const WireTap&) = delete;

    unsigned short Port() const { return listener_.port; }
    // Every byte the program has sent so far, over all connections.
    std::string Sent() const;
    // When the first connection was accepted; false before.
    bool FirstAccept(Clock::time_point* when) const;
    // Waits until the program has closed its connection.
    bool WaitClosed(int timeoutMs) const;

private:
    void Run();
    void Relay(int client, int device);

    int upstreamPort_;
    loopback::Listener listener_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::string sent_;
    bool accepted_ = false;
    bool open_ = false;
    Clock::time_point firstAccept_;
    std::thread thread_;
};
