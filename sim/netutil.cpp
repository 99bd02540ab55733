/*
 * Wraps POSIX sockets for the simulator's servers: it binds TCP, UDP and Unix listeners and runs
 * blocking transfers that end early when the shared StopFlag fires. Every wait polls the socket
 * together with the StopFlag's eventfd, so one Fire() makes all pending waits return Stopped.
 * Nothing here reads the eventfd counter, so after Fire() it stays readable and every later wait
 * stops at once. RecvLine builds on RecvAll, which builds on WaitReadable and TransferAll.
 */
#include "netutil.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace net {

StopFlag::StopFlag() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0)
        throw std::runtime_error("eventfd failed");
}

StopFlag::~StopFlag() { close(fd_); }

// Adding 1 to the eventfd counter makes it readable for every poll that watches it.
void StopFlag::Fire() {
    uint64_t one = 1;
    (void)!write(fd_, &one, sizeof one);
}

// A zero timeout only tests the counter, without blocking and without consuming it.
bool StopFlag::Fired() const {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

namespace {

Wait WaitFor(int fd, short events, const StopFlag& stop, int timeoutMs) {
    pollfd p[2] = {{fd, events, 0}, {stop.Fd(), POLLIN, 0}};
    for (;;) {
        // EINTR restarts the poll with the full timeout again. A poll error counts as Stopped, so
        // callers give up instead of spinning. The stop entry is checked before readiness, so
        // Stopped wins when the fd is ready as well.
        int n = poll(p, 2, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || p[1].revents)
            return Wait::Stopped;
        if (n == 0)
            return Wait::Timeout;
        return Wait::Ready;
    }
}

sockaddr_in Ipv4(const std::string& address, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1)
        throw std::runtime_error("not an IPv4 address: " + address);
    return a;
}

int BoundPort(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

int BindInet(int type, const std::string& address, int port, int& boundPort) {
    sockaddr_in a = Ipv4(address, port);
    int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    int one = 1;
    // Lets a restarted simulator bind the same port while connections of the earlier run are still
    // in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        std::string why = std::strerror(errno);
        close(fd);
        throw std::runtime_error("cannot bind " + address + ":" + std::to_string(port) + ": " + why);
    }
    // With port 0 the kernel picks a free port, and reading it back is the only way the caller
    // learns which one.
    boundPort = BoundPort(fd);
    return fd;
}

}  // namespace

Wait WaitReadable(int fd, const StopFlag& stop, int timeoutMs) { return WaitFor(fd, POLLIN, stop, timeoutMs); }
Wait WaitWritable(int fd, const StopFlag& stop, int timeoutMs) { return WaitFor(fd, POLLOUT, stop, timeoutMs); }

int ListenTcp(const std::string& address, int port, int& boundPort) {
    int fd = BindInet(SOCK_STREAM, address, port, boundPort);
    if (listen(fd, 4) != 0) {
        close(fd);
        throw std::runtime_error("listen failed");
    }
    return fd;
}

int ListenUnix(const std::string& path) {
    sockaddr_un a{};
    // The test is >= because strcpy also copies the terminating NUL into sun_path.
    if (path.size() >= sizeof a.sun_path)
        throw std::runtime_error("socket path too long: " + path);
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, path.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    // bind fails on a path that already exists, so removing it first lets each run listen again.
    unlink(path.c_str());  // a stale socket file of an earlier run
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 8) != 0) {
        std::string why = std::strerror(errno);
        close(fd);
        throw std::runtime_error("cannot listen on " + path + ": " + why);
    }
    return fd;
}

int BindUdp(const std::string& address, int port, int& boundPort) {
    return BindInet(SOCK_DGRAM, address, port, boundPort);
}

namespace {

// Repeats a partial transfer until all bytes are moved; false on error or end.
template <typename Byte, typename Step>
bool TransferAll(Byte* p, size_t length, Step step) {
    // A zero return ends the loop with false, just like an error. That zero is either the peer
    // closing or RecvAll's step reporting a stop. Bytes moved before the failure stay moved.
    while (length > 0) {
        ssize_t n = step(p, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool SendAll(int fd, const void* data, size_t length) {
    return TransferAll(static_cast<const char*>(data), length,
                       [fd](const char* p, size_t n) { return send(fd, p, n, MSG_NOSIGNAL); });
}

bool RecvAll(int fd, void* data, size_t length, const StopFlag& stop) {
    return TransferAll(static_cast<char*>(data), length, [fd, &stop](char* p, size_t n) -> ssize_t {
        // Waiting first, with no time limit, lets the StopFlag interrupt a blocked read. Returning
        // 0 makes TransferAll give up as it would at end of file.
        if (WaitReadable(fd, stop, -1) != Wait::Ready)
            return 0;
        return read(fd, p, n);  // read(): sockets and standard input alike
    });
}

bool RecvLine(int fd, std::string& line, const StopFlag& stop, size_t maxLength) {
    line.clear();
    char c;
    // One byte per read leaves every byte after the line feed unread, so the next call starts
    // right after it. Bytes beyond maxLength are read and dropped: an overlong line comes back
    // truncated, still with true at its line feed.
    while (RecvAll(fd, &c, 1, stop)) {
        if (c == '\n')
            return true;
        if (line.size() < maxLength)
            line += c;
    }
    return false;
}

// Resetting to -1 makes a second call on the same variable do nothing.
void CloseFd(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

}  // namespace net
