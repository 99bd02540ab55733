#pragma once

#include <cstddef>
#include <string>

// Small POSIX socket helpers shared by the simulator's servers.
namespace net {

// An eventfd that every blocking wait of the simulator also watches, so that
// one Fire() wakes all threads at shutdown.
class StopFlag {
public:
    StopFlag();
    ~StopFlag();
    StopFlag(const StopFlag&) = delete;
    StopFlag& operator=(const StopFlag&) = delete;
    void Fire();
    bool Fired() const;
    int Fd() const { return fd_; }

private:
    int fd_;
};

enum class Wait { Ready, Timeout, Stopped };

// Waits until fd is readable (or writable), the stop flag fires, or timeoutMs
// passes (negative: no limit).
Wait WaitReadable(int fd, const StopFlag& stop, int timeoutMs);
Wait WaitWritable(int fd, const StopFlag& stop, int timeoutMs);

// Listening sockets; throw std::runtime_error on failure. The bound port is
// returned through boundPort.
int ListenTcp(const std::string& address, int port, int& boundPort);
int ListenUnix(const std::string& path);
int BindUdp(const std::string& address, int port, int& boundPort);

// Sends everything (blocking, MSG_NOSIGNAL); false on error.
bool SendAll(int fd, const void* data, size_t length);
// Receives exactly length bytes; false on EOF, error or stop.
bool RecvAll(int fd, void* data, size_t length, const StopFlag& stop);
// Reads one line (without the line feed) of at most maxLength bytes; false on
// EOF, error or stop.
bool RecvLine(int fd, std::string& line, const StopFlag& stop, size_t maxLength = 4096);

void CloseFd(int& fd);

}  // namespace net
