/*
 * Implements the byte-stream connection over a TCP socket. The constructor connects with a 5 s
 * limit and closes the socket if that fails. Reads are served from buffer_, which FillBuffer
 * refills with at most a 10 ms wait, and writes push every byte within 3 s. Read and write errors
 * are logged and thrown as Exception with the wxSocketError text.
 */
#include "connect/socketconn.h"

#include <wx/translation.h>

#include "platform/socketapi.h"
#include "util/log.h"
#include "util/stopwatch.h"

namespace Connection {

namespace {
constexpr int kConnectMs = 5000;
constexpr int kSocketTimeoutMs = 3000;
constexpr int kSocketReadWaitMs = 10;

}  // namespace

// Text for logs and messages; any code not listed gives "Unknown socket error".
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
    return Sockets::ToSocketError(error);
}

SocketConn::SocketConn(const wxString& host, unsigned short port) {
    name_ = host;
    try {
        Connect(host, port);
    } catch (...) {
        Sockets::Close(fd_);
        throw;
    }
}

void SocketConn::Connect(const wxString& host, unsigned short port) {
    uint32_t address = 0;
    fd_ = Sockets::OpenTcp();
    // failed chains the steps: a socket that could not be made, or a host that does not resolve,
    // skips the connect.
    bool failed = fd_ == Sockets::kNoSocket || !Sockets::Resolve(host, &address);
    const int started = failed ? 0 : Sockets::StartConnect(fd_, address, Sockets::NetworkPort(port));
    // A nonzero start that is a would-block means the connect is in progress; writability within 5
    // s signals it has finished, and ConnectResult says whether it succeeded.
    if (!failed && started != 0) {
        failed = !Sockets::WouldBlock(started);
        if (!failed && !WaitFor(Sockets::Ready::Out, kConnectMs)) {
            VEMO_LOG("connect", "Connection::SocketConn::SocketConn")("Timeout while opening %s", name_);
            throw OpenError(wxString::Format(_("Cannot open %s: %s"), name_, _("Connection timeout")));
        }
        failed = failed || Sockets::ConnectResult(fd_) != 0;
    }
    if (failed) {
        VEMO_LOG("connect", "Connection::SocketConn::SocketConn")("Error connecting to %s", name_);
        throw OpenError(wxString::Format(_("Cannot open %s: %s"), name_, _("Connection failed")));
    }
    // Commands are single short lines answered at once: send each without delay.
    Sockets::SetNoDelay(fd_);
}

SocketConn::~SocketConn() {
    Sockets::Close(fd_);
}

bool SocketConn::WaitFor(Sockets::Ready what, int timeoutMs) const {
    return Sockets::WaitFor(fd_, what, timeoutMs);
}

// Takes what the socket holds now; when nothing is there, waits for
// readability up to 10 ms, so an answer is delivered the moment it lands.
bool SocketConn::FillBuffer() {
    const auto retry = [](int error) { return Sockets::WouldBlock(error) || Sockets::Interrupted(error); };
    long n = Sockets::Receive(fd_, buffer_, kBufferSize);
    if (n < 0 && retry(Sockets::LastError())) {
        // Whether readability came or the wait timed out, one more receive decides; getting
        // nothing again returns false, meaning no byte this time.
        WaitFor(Sockets::Ready::In, kSocketReadWaitMs);
        n = Sockets::Receive(fd_, buffer_, kBufferSize);
        if (n < 0 && retry(Sockets::LastError()))
            return false;
    }
    if (n < 0)
        ThrowReadError(SocketErrorFromErrno(Sockets::LastError()));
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
    // Buffered bytes count as ready; otherwise a zero-timeout check asks the socket without
    // waiting.
    return pos_ < fill_ || WaitFor(Sockets::Ready::In, 0);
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
        const long n = Sockets::Send(fd_, p + done, length - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        // A zero return has no error to inspect and is treated like would-block: the call waits
        // for writability.
        const int error = n < 0 ? Sockets::LastError() : 0;
        if (n < 0 && !Sockets::WouldBlock(error) && !Sockets::Interrupted(error))
            ThrowWriteError(SocketErrorFromErrno(error));
        // The 3 s budget spans the whole call: after 2.9 s of waits, the next wait gets only 100
        // ms.
        const int left = kSocketTimeoutMs - static_cast<int>(watch.ElapsedMs());
        if (left <= 0 || !WaitFor(Sockets::Ready::Out, left))
            ThrowWriteError(wxSOCKET_TIMEDOUT);
    }
    // Returns the full length, because every path that ends early throws.
    return static_cast<int>(done);
}

void SocketConn::DiscardInput() {
    // This empties buffer_ without touching the socket; the read that follows may wait up to 10
    // ms.
    pos_ = fill_;
    char ignored;
    DoRead(&ignored);
}

}  // namespace Connection
