#pragma once

#include <netinet/in.h>
#include <string>

// Small POSIX helpers for loopback peers in tests.
namespace loopback {

// 127.0.0.1 at port, for bind and connect.
sockaddr_in Address(unsigned short port);

// A listening TCP socket on 127.0.0.1 with a kernel-chosen port.
struct Listener {
    explicit Listener(int backlog = 4);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    int Accept(int timeoutMs = 5000);  // -1 on time-out
    int fd = -1;
    unsigned short port = 0;
};

// A TCP connection to 127.0.0.1:port from the loopback address 127.0.0.<host>
// (any of them reaches the machine itself), so that a test can be several
// clients; -1 when it fails.
int ConnectFrom(int host, unsigned short port);

// A port on 127.0.0.1 where nothing listens now (bound once, then released),
// below the system's range for outgoing connections.
unsigned short UnusedPort();
bool SendAll(int fd, const std::string& bytes);
// Reads until a line feed (not kept) or time-out; false on time-out or close.
bool ReadLine(int fd, std::string* line, int timeoutMs = 5000);
void CloseFd(int fd);

}  // namespace loopback
