#pragma once

#include <memory>
#include <wx/socket.h>

#include "connect/conn.h"

namespace Connection {

// Fixed English text for a socket error code (for logs and error messages).
const char* SocketErrorText(wxSocketError error);

// The device connection over TCP. The socket layer must have been initialised
// on the main thread (wxSocketBase::Initialize) before an object is used on a
// worker thread.
class SocketConn : public Conn {
public:
    // Connects within 5 s or throws OpenError.
    SocketConn(const wxString& host, unsigned short port);
    ~SocketConn() override;

    static constexpr unsigned kBufferSize = 16384;

protected:
    // Waits up to about 10 ms for data; returns as soon as a byte is there.
    int DoRead(char* byte) override;
    int DoWrite(const void* data, size_t length) override;
    void DiscardInput() override;

private:
    bool FillBuffer();
    void ReadNow();
    bool NothingRead() const;
    [[noreturn]] void ThrowReadError(wxSocketError error);

    std::unique_ptr<wxSocketClient> socket_;
    char buffer_[kBufferSize];
    unsigned fill_ = 0;
    unsigned pos_ = 0;
};

}  // namespace Connection
