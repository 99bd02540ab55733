#pragma once

#include <wx/socket.h>

#include "connect/conn.h"
#include "platform/socketapi.h"

namespace Connection {

// Fixed English text for a socket error code (for logs and error messages).
const char* SocketErrorText(wxSocketError error);
// The socket error code for a system socket error number.
wxSocketError SocketErrorFromErrno(int error);

// The device connection over TCP (IPv4).
//
// It speaks to the socket through the system calls (platform/socketapi.h), not through wxSocketClient:
// on GTK the toolkit's socket hooks every non-blocking socket into the main
// loop's event sources from whichever thread touches it, and this connection
// lives on worker threads (device search, protocol thread). The behaviour is
// the toolkit socket's: bounded connect, non-blocking buffered reads, writes
// that wait for all bytes up to the socket time-out, the same error texts.
class SocketConn : public Conn {
public:
    // Connects within 5 s or throws OpenError.
    SocketConn(const wxString& host, unsigned short port);
    ~SocketConn() override;

    static constexpr unsigned kBufferSize = 16384;

    bool InputReady() override;

protected:
    // Waits up to about 10 ms for data; returns as soon as a byte is there.
    int DoRead(char* byte) override;
    int DoWrite(const void* data, size_t length) override;
    void DiscardInput() override;

private:
    void Connect(const wxString& host, unsigned short port);
    bool FillBuffer();
    bool WaitFor(Sockets::Ready what, int timeoutMs) const;
    [[noreturn]] void ThrowReadError(wxSocketError error);
    [[noreturn]] void ThrowWriteError(wxSocketError error);

    Sockets::Handle fd_ = Sockets::kNoSocket;
    char buffer_[kBufferSize];
    unsigned fill_ = 0;
    unsigned pos_ = 0;
};

}  // namespace Connection
