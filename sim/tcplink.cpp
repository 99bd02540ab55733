#include "tcplink.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A client that stops reading must not stall the device: after this long a
// line that does not fit into the socket buffer is dropped.
constexpr int kSendWaitMs = 500;

}  // namespace

TcpLink::TcpLink(int fd, Faults& faults, bool crlf, bool verbose)
    : HostLink("tcp", faults, crlf, verbose), fd_(fd) {}

// The descriptor is closed only here, when no thread can still write to it,
// so a reused descriptor number never receives this link's lines.
TcpLink::~TcpLink() { close(fd_); }

void TcpLink::WriteRaw(const std::string& bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = send(fd_, p, left, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            p += n;
            left -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        pollfd pfd{fd_, POLLOUT, 0};
        if (n < 0 && errno == EAGAIN && poll(&pfd, 1, kSendWaitMs) > 0)
            continue;
        return;
    }
}

void TcpLink::DoClose() { shutdown(fd_, SHUT_RDWR); }
