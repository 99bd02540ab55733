#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "loopback.h"

// A loopback device that identifies itself properly and answers "?Y" with 7
// and every "!" command with OK, but misbehaves in its own way when asked
// "?X": the act gets the socket and may send anything, stall, close or reset.
class HostilePeer {
public:
    using Act = std::function<void(HostilePeer& peer, int fd)>;

    explicit HostilePeer(Act act = nullptr, bool silent = false);
    ~HostilePeer();
    HostilePeer(const HostilePeer&) = delete;
    HostilePeer& operator=(const HostilePeer&) = delete;

    unsigned short Port() const { return listener_.port; }
    // For acts that go on until the test is over.
    bool Stopping() const { return stop_; }
    // Sends everything unless the host has gone; false then.
    bool Send(int fd, const std::string& bytes);
    // Sends count bytes of filler (no line feed) in large blocks.
    bool SendFiller(int fd, size_t count, char filler = 'x');

private:
    void Run();
    void Serve(int fd);
    bool Answer(int fd, const std::string& line);

    Act act_;
    bool silent_;
    loopback::Listener listener_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
