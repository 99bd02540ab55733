#include "loopback.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace loopback {

sockaddr_in Address(unsigned short port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

namespace {
bool WaitReadable(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    // A poll error and a time-out both count as not readable; a closed peer counts as readable,
    // and the recv that follows then returns 0.
    return poll(&p, 1, timeoutMs) > 0;
}
}  // namespace

Listener::Listener(int backlog) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = Address(0);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, backlog) != 0)
        throw std::runtime_error("cannot listen on loopback");
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
}

Listener::~Listener() {
    CloseFd(fd);
}

int Listener::Accept(int timeoutMs) {
    if (!WaitReadable(fd, timeoutMs))
        return -1;
    return accept(fd, nullptr, nullptr);
}

namespace {

// The lowest port the system hands to outgoing connections.
int EphemeralPortsStart() {
    int low = 32768, high = 60999;
    if (FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        // Unreadable content falls back to 32768; a missing file keeps that default as well.
        if (std::fscanf(f, "%d %d", &low, &high) != 2)
            low = 32768;
        std::fclose(f);
    }
    return low;
}

bool CanBind(unsigned short port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = Address(port);
    const bool free = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    CloseFd(fd);
    return free;
}

}  // namespace

// Not a port the system chooses (bind to port 0): the system hands the same
// range to outgoing connections, and with many tests at once one of them
// could take the port before the program it is meant for binds it. Below
// that range only another test's random pick can collide.
unsigned short UnusedPort() {
    static std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(getpid()));
    static std::mutex lock;
    const std::lock_guard<std::mutex> hold(lock);
    // Picks from 10000 up to one below the ephemeral start, so a start of 32768 gives
    // 10000..32767; the max keeps the range valid should the start be 10001 or lower.
    std::uniform_int_distribution<int> ports(10000, std::max(10001, EphemeralPortsStart() - 1));
    // The static generator is shared, and the mutex serializes draws across threads; after 1000
    // ports that cannot be bound it throws.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const auto port = static_cast<unsigned short>(ports(random));
        if (CanBind(port))
            return port;
    }
    throw std::runtime_error("no free port on loopback");
}

bool SendAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        // A send error or zero bytes sent returns false, while partial sends loop until all bytes
        // are out. MSG_NOSIGNAL makes a closed peer an error instead of SIGPIPE.
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool ReadLine(int fd, std::string* line, int timeoutMs) {
    line->clear();
    for (;;) {
        // The time-out applies to each byte, so a slow but steady sender can take longer than
        // timeoutMs in total.
        if (!WaitReadable(fd, timeoutMs))
            return false;
        char c;
        if (recv(fd, &c, 1, 0) != 1)
            return false;
        if (c == '\n')
            return true;
        line->push_back(c);
    }
}

int ConnectFrom(int host, unsigned short port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in source = Address(0);
    source.sin_addr.s_addr = htonl(INADDR_LOOPBACK - 1 + static_cast<uint32_t>(host));
    const sockaddr_in target = Address(port);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0 ||
        connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
        CloseFd(fd);
        return -1;
    }
    return fd;
}

void CloseFd(int fd) {
    if (fd >= 0)
        close(fd);
}

}  // namespace loopback
