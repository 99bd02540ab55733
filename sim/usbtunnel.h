#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "netutil.h"
#include "usbbus.h"

// The USB tunnel: a Unix stream socket on which clients enumerate, open and
// use the simulated bus's devices, one request and one reply at a time.
// Framing (both directions): u32 LE length N, then an opcode byte and N-1
// payload bytes. See sim/README.md for the requests.
class UsbTunnel {
public:
    UsbTunnel(const std::string& path, UsbBus& bus);
    ~UsbTunnel();
    UsbTunnel(const UsbTunnel&) = delete;
    UsbTunnel& operator=(const UsbTunnel&) = delete;

    void Start();
    void Stop();

private:
    struct Session;
    void AcceptLoop();
    void Serve(Session& session);
    bool Handle(Session& session, char opcode, const std::string& payload, std::string& reply);
    void ReapFinished();

    std::string path_;
    UsbBus& bus_;
    net::StopFlag stop_;
    int listenFd_ = -1;
    std::atomic<uint64_t> nextSession_{1};
    std::mutex mutex_;
    std::list<std::unique_ptr<Session>> sessions_;
    std::thread acceptThread_;
};
