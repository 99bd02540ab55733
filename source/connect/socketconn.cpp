#include "connect/socketconn.h"

#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/translation.h>

#include "util/log.h"
#include "util/stopwatch.h"

namespace Connection {

namespace {
constexpr int kConnectMs = 5000;
constexpr int kSocketTimeoutMs = 3000;
constexpr int kReadWaitMs = 10;

// The first IPv4 address of a host name or dotted address; false when none.
bool Resolve(const wxString& host, unsigned short port, sockaddr_in* address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.utf8_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    *address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    address->sin_port = htons(port);
    freeaddrinfo(found);
    return true;
}
}  // namespace

const char* SocketErrorText(wxSocketError error) {
    switch (error) {
        case wxSOCKET_NOERROR: return "No error happened.";
        case wxSOCKET_INVOP: return "Invalid operation.";
        case wxSOCKET_IOERR: return "Input/Output error.";
        case wxSOCKET_INVADDR: return "Invalid address passed to wxSocket.";
        case wxSOCKET_INVSOCK: return "Invalid socket (uninitialized).";
        case wxSOCKET_NOHOST: return "No corresponding host.";
        case wxSOCKET_INVPORT: return "Invalid port.";
        case wxSOCKET_WOULDBLOCK: return "The socket is non-blocking and the operation would block.";
        case wxSOCKET_TIMEDOUT: return "The timeout for this operation expired.";
        case wxSOCKET_MEMERR: return "Memory exhausted.";
        default: return "Unknown socket error";
    }
}

wxSocketError SocketErrorFromErrno(int error) {
    switch (error) {
        case 0: return wxSOCKET_NOERROR;
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
        case EINPROGRESS: return wxSOCKET_WOULDBLOCK;
        case ETIMEDOUT: return wxSOCKET_TIMEDOUT;
        case ENOMEM:
        case ENOBUFS: return wxSOCKET_MEMERR;
        case EBADF:
        case ENOTSOCK: return wxSOCKET_INVSOCK;
        default: return wxSOCKET_IOERR;
    }
}

SocketConn::SocketConn(const wxString& host, unsigned short port) {
    name_ = host;
    try {
        Connect(host, port);
    } catch (...) {
        if (fd_ >= 0)
            close(fd_);
        throw;
    }
}

void SocketConn::Connect(const wxString& host, unsigned short port) {
    sockaddr_in address{};
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    bool failed = fd_ < 0 || !Resolve(host, port, &address);
    if (!failed && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        failed = errno != EINPROGRESS;
        if (!failed && !WaitFor(POLLOUT, kConnectMs)) {
            VEMO_LOG("connect", "Connection::SocketConn::SocketConn")("Timeout while opening %s", name_);
            throw OpenError(wxString::Format(_("Cannot open %s: %s"), name_, _("Connection timeout")));
        }
        int error = 0;
        socklen_t len = sizeof error;
        failed = failed || getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0;
    }
    if (failed) {
        VEMO_LOG("connect", "Connection::SocketConn::SocketConn")("Error connecting to %s", name_);
        throw OpenError(wxString::Format(_("Cannot open %s: %s"), name_, _("Connection failed")));
    }
    // Commands are single short lines answered at once: send each without delay.
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

SocketConn::~SocketConn() {
    close(fd_);
}

bool SocketConn::WaitFor(short events, int timeoutMs) const {
    pollfd p{fd_, events, 0};
    int rc;
    do {
        rc = poll(&p, 1, timeoutMs);
    } while (rc < 0 && errno == EINTR);
    return rc > 0;
}

// Takes what the socket holds now; when nothing is there, waits for
// readability up to 10 ms, so an answer is delivered the moment it lands.
bool SocketConn::FillBuffer() {
    ssize_t n = recv(fd_, buffer_, kBufferSize, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        WaitFor(POLLIN, kReadWaitMs);
        n = recv(fd_, buffer_, kBufferSize, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return false;
    }
    if (n < 0)
        ThrowReadError(SocketErrorFromErrno(errno));
    // Zero bytes from a readable stream socket: the peer has closed it.
    if (n == 0)
        ThrowReadError(wxSOCKET_IOERR);
    fill_ = static_cast<unsigned>(n);
    pos_ = 0;
    return true;
}

void SocketConn::ThrowReadError(wxSocketError error) {
    const wxString text = SocketErrorText(error);
    VEMO_LOG("connect", "Connection::SocketConn::DoRead")("SocketConn::DoRead(): Read() returned error: %s", text);
    throw Exception(wxString::Format(_("Connection receive error on %s: %s"), name_, text));
}

void SocketConn::ThrowWriteError(wxSocketError error) {
    const wxString text = SocketErrorText(error);
    VEMO_LOG("connect", "Connection::SocketConn::DoWrite")("SocketConn::DoWrite(): Write() returned error: %s", text);
    throw Exception(wxString::Format(_("Connection send error on %s: %s"), name_, text));
}

bool SocketConn::InputReady() {
    return pos_ < fill_ || WaitFor(POLLIN, 0);
}

int SocketConn::DoRead(char* byte) {
    if (pos_ >= fill_ && !FillBuffer()) {
        *byte = 0;
        return 0;
    }
    *byte = buffer_[pos_++];
    return 1;
}

// Waits for all bytes to be taken, bounded by the socket time-out of 3 s.
int SocketConn::DoWrite(const void* data, size_t length) {
    const Stopwatch watch;
    auto* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < length) {
        const ssize_t n = send(fd_, p + done, length - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            ThrowWriteError(SocketErrorFromErrno(errno));
        const int left = kSocketTimeoutMs - static_cast<int>(watch.ElapsedMs());
        if (left <= 0 || !WaitFor(POLLOUT, left))
            ThrowWriteError(wxSOCKET_TIMEDOUT);
    }
    return static_cast<int>(done);
}

void SocketConn::DiscardInput() {
    pos_ = fill_;
    char ignored;
    DoRead(&ignored);
}

}  // namespace Connection
