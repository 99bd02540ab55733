#include "connect/socketconn.h"

#include <wx/translation.h>

#include "util/log.h"

namespace Connection {

namespace {
constexpr long kConnectSeconds = 5;
constexpr long kSocketTimeoutSeconds = 3;
constexpr long kReadWaitMs = 10;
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

SocketConn::SocketConn(const wxString& host, unsigned short port) : socket_(new wxSocketClient(wxSOCKET_NONE)) {
    name_ = host;
    wxIPV4address address;
    address.Hostname(host);
    address.Service(port);
    if (!socket_->Connect(address, false)) {
        if (!socket_->WaitOnConnect(kConnectSeconds, 0)) {
            VEMO_LOG("connect", "Connection::SocketConn::SocketConn")("Timeout while opening %s", name_);
            throw OpenError(wxString::Format(_("Cannot open %s: %s"), name_, _("Connection timeout")));
        }
        if (!socket_->IsConnected()) {
            VEMO_LOG("connect", "Connection::SocketConn::SocketConn")("Error connecting to %s", name_);
            throw OpenError(wxString::Format(_("Cannot open %s: %s"), name_, _("Connection failed")));
        }
    }
    socket_->SetTimeout(kSocketTimeoutSeconds);
}

SocketConn::~SocketConn() {
    socket_->Close();
}

// Reads what the socket has now; when nothing is there, waits for readability
// up to 10 ms instead of sleeping, so an answer is delivered the moment it lands.
bool SocketConn::FillBuffer() {
    socket_->SetFlags(wxSOCKET_NOWAIT);
    ReadNow();
    if (NothingRead()) {
        socket_->WaitForRead(0, kReadWaitMs);
        ReadNow();
    }
    if (socket_->Error()) {
        const wxSocketError error = socket_->LastError();
        if (error == wxSOCKET_WOULDBLOCK)
            return false;
        ThrowReadError(error);
    }
    fill_ = socket_->LastCount();
    pos_ = 0;
    // A readable socket that yields nothing has been closed by the peer.
    if (fill_ == 0 && !socket_->IsConnected())
        ThrowReadError(wxSOCKET_IOERR);
    return fill_ > 0;
}

void SocketConn::ReadNow() {
    socket_->Read(buffer_, kBufferSize);
}

// An empty non-waiting read is reported as "would block" by some socket
// layers and as a plain zero count by wx 3.2; both mean "nothing yet".
bool SocketConn::NothingRead() const {
    if (socket_->Error())
        return socket_->LastError() == wxSOCKET_WOULDBLOCK;
    return socket_->LastCount() == 0 && socket_->IsConnected();
}

void SocketConn::ThrowReadError(wxSocketError error) {
    const wxString text = SocketErrorText(error);
    VEMO_LOG("connect", "Connection::SocketConn::DoRead")("SocketConn::DoRead(): Read() returned error: %s", text);
    throw Exception(wxString::Format(_("Connection receive error on %s: %s"), name_, text));
}

int SocketConn::DoRead(char* byte) {
    if (pos_ >= fill_ && !FillBuffer()) {
        *byte = 0;
        return 0;
    }
    *byte = buffer_[pos_++];
    return 1;
}

int SocketConn::DoWrite(const void* data, size_t length) {
    socket_->SetFlags(wxSOCKET_WAITALL);
    socket_->Write(data, static_cast<wxUint32>(length));
    if (socket_->Error()) {
        const wxString text = SocketErrorText(socket_->LastError());
        VEMO_LOG("connect", "Connection::SocketConn::DoWrite")("SocketConn::DoWrite(): Write() returned error: %s",
                                                             text);
        throw Exception(wxString::Format(_("Connection send error on %s: %s"), name_, text));
    }
    return static_cast<int>(socket_->LastCount());
}

void SocketConn::DiscardInput() {
    pos_ = fill_;
    char ignored;
    DoRead(&ignored);
}

}  // namespace Connection
