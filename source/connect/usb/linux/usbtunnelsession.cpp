/*
 * Connects to the simulator's Unix stream socket and carries request and reply frames over it.
 * Exchange sends a whole frame, then reads a five-byte header and the reply payload, both under
 * one deadline. A send, receive, length or opcode failure closes the socket. After that, IsOpen is
 * false and every later Exchange fails at once.
 */
#include "connect/usb/linux/usbtunnelsession.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "util/stopwatch.h"

namespace Connection {

namespace {
// A healthy simulator answers within the request's time-out; this covers a
// loaded test machine without letting a stuck peer hang the program.
constexpr long long kReplyMarginMs = 5000;
// Frames larger than this are not something the tunnel sends.
constexpr uint32_t kMaxFrame = 1u << 20;
}  // namespace

USBTunnelSession::USBTunnelSession(const std::string& socketPath) {
    sockaddr_un address{};
    // A path that would not fit with its terminator leaves the session unopened.
    if (socketPath.size() >= sizeof(address.sun_path))
        return;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A failed connect closes the socket, so a missing simulator shows as a session that is not
    // open.
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        Close();
}

USBTunnelSession::~USBTunnelSession() {
    Close();
}

void USBTunnelSession::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool USBTunnelSession::Exchange(char opcode, const std::string& payload, char replyOpcode, std::string* reply,
                                unsigned replyWaitMs) {
    if (fd_ < 0)
        return false;
    // The length counts the opcode byte too: an empty 'L' request goes out as 01 00 00 00 'L'.
    const uint32_t n = static_cast<uint32_t>(payload.size() + 1);
    std::string frame;
    for (int i = 0; i < 4; ++i)
        frame.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
    frame.push_back(opcode);
    frame += payload;
    // With the default replyWaitMs of 0 this allows 5000 ms. Each ReceiveAll measures it from its
    // own start.
    const long long deadline = static_cast<long long>(replyWaitMs) + kReplyMarginMs;
    unsigned char header[5];
    if (!SendAll(frame) || !ReceiveAll(reinterpret_cast<char*>(header), sizeof(header), deadline)) {
        Close();
        return false;
    }
    const uint32_t length = header[0] | (header[1] << 8) | (header[2] << 16) | (uint32_t(header[3]) << 24);
    // A zero length would carry no opcode byte. A length over kMaxFrame is refused before anything
    // is allocated.
    if (length < 1 || length > kMaxFrame || static_cast<char>(header[4]) != replyOpcode) {
        Close();
        return false;
    }
    reply->assign(length - 1, '\0');
    if (!ReceiveAll(&(*reply)[0], reply->size(), deadline)) {
        Close();
        return false;
    }
    return true;
}

bool USBTunnelSession::SendAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a peer that has gone into an error return instead of SIGPIPE.
        const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool USBTunnelSession::ReceiveAll(char* data, size_t size, long long deadlineMs) {
    const Stopwatch watch;
    size_t done = 0;
    while (done < size) {
        const long long left = deadlineMs - watch.ElapsedMs();
        if (left <= 0)
            return false;
        pollfd p{fd_, POLLIN, 0};
        // Polls in slices of at most one second, so the deadline is checked again after each
        // interrupted or empty poll.
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
        const ssize_t n = ::recv(fd_, data + done, size - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace Connection
