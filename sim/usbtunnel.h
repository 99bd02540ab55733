#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "netutil.h"
#include "unixserver.h"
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
    struct Session {
        uint64_t id = 0;
        std::shared_ptr<UsbDevice> device;
    };
    void Serve(int fd, const net::StopFlag& stop);
    bool Handle(Session& session, char opcode, const std::string& payload, std::string& reply);

    UsbBus& bus_;
    std::atomic<uint64_t> nextSession_{1};
    UnixServer server_;
};
