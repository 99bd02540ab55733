/*
 * Serves the USB tunnel protocol on a UnixServer. Each connection gets a Session with a fresh id.
 * Serve reads length-prefixed requests, has Handle build a reply and sends it back framed the same
 * way. Handle maps opcodes to the bus and to the session's open device. A false return ends the
 * connection, after which any device the session held is released.
 */
#include "usbtunnel.h"


namespace {

// Requests longer than 1 MiB (1048576 bytes), or of length zero, end the session.
constexpr uint32_t kMaxMessage = 1 << 20;

// Reads fields in order from a payload and fails instead of reading past its end; Str is a u16
// length followed by that many bytes.
class Reader {
public:
    explicit Reader(const std::string& data) : data_(data) {}
    bool U16(uint16_t& v) { return Bytes(&v, 2); }
    bool U32(uint32_t& v) { return Bytes(&v, 4); }
    bool Str(std::string& s) {
        uint16_t n = 0;
        if (!U16(n) || pos_ + n > data_.size())
            return false;
        s = data_.substr(pos_, n);
        pos_ += n;
        return true;
    }
    std::string Rest() { return data_.substr(pos_); }

private:
    // The tunnel is little-endian like every host it runs on.
    bool Bytes(void* out, size_t n) {
        if (pos_ + n > data_.size())
            return false;
        data_.copy(static_cast<char*>(out), n, pos_);
        pos_ += n;
        return true;
    }
    const std::string& data_;
    size_t pos_ = 0;
};

void PutU16(std::string& out, uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); }
void PutI32(std::string& out, int32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
void PutStr(std::string& out, const std::string& s) {
    PutU16(out, static_cast<uint16_t>(s.size()));
    out += s;
}

}  // namespace

UsbTunnel::UsbTunnel(const std::string& path, UsbBus& bus)
    : bus_(bus), server_(path, [this](int fd, const net::StopFlag& stop) { Serve(fd, stop); }) {}

UsbTunnel::~UsbTunnel() { Stop(); }

void UsbTunnel::Start() { server_.Start(); }

void UsbTunnel::Stop() { server_.Stop(); }

void UsbTunnel::Serve(int fd, const net::StopFlag& stop) {
    Session session;
    // Ids start at 1 and are atomic because each connection's thread draws one.
    session.id = nextSession_++;
    for (;;) {
        uint32_t length = 0;
        if (!net::RecvAll(fd, &length, 4, stop) || length == 0 || length > kMaxMessage)
            break;
        std::string message(length, '\0');
        if (!net::RecvAll(fd, message.data(), length, stop))
            break;
        std::string reply;
        if (!Handle(session, message[0], message.substr(1), reply))
            break;  // protocol error: the session ends
        std::string framed;
        // The reply length excludes the 4-byte prefix: "c" goes out as length 1, then 'c'.
        PutI32(framed, static_cast<int32_t>(reply.size()));
        framed += reply;
        if (!net::SendAll(fd, framed.data(), framed.size()))
            break;
    }
    // Ending for any reason frees the device for other sessions' Open.
    if (session.device)
        session.device->Release(session.id);
}

bool UsbTunnel::Handle(Session& session, char opcode, const std::string& payload, std::string& reply) {
    Reader in(payload);
    switch (opcode) {
        case 'L': {
            auto list = bus_.List();
            reply = "l";
            // Count first, then for each device: kind byte, vid, pid and three u16-length strings.
            PutU16(reply, static_cast<uint16_t>(list.size()));
            for (const auto& id : list) {
                reply += id.kind;
                PutU16(reply, id.vid);
                PutU16(reply, id.pid);
                PutStr(reply, id.path);
                PutStr(reply, id.product);
                PutStr(reply, id.serial);
            }
            return true;
        }
        case 'O': {
            std::string path;
            if (!in.Str(path))
                return false;
            // Opening drops the previous device first, so a failed open leaves the session with
            // none.
            if (session.device)
                session.device->Release(session.id);
            session.device = bus_.Find(path);
            // -5 reports a path that is not on the bus, which includes an extra while the bus is
            // unplugged.
            int status = session.device ? session.device->Open(session.id) : -5;
            if (status != 0)
                session.device.reset();
            reply = "o";
            PutI32(reply, status);
            return true;
        }
        case 'W': {
            uint32_t timeout = 0;
            if (!in.U32(timeout))
                return false;
            reply = "w";
            PutI32(reply, session.device ? session.device->Write(in.Rest(), static_cast<int>(timeout))
                                         : UsbDevice::kGone);
            return true;
        }
        case 'R': {
            uint32_t max = 0, timeout = 0;
            if (!in.U32(max) || !in.U32(timeout))
                return false;
            std::string data;
            int n = session.device ? session.device->Read(data, max, static_cast<int>(timeout)) : UsbDevice::kGone;
            reply = "r";
            PutI32(reply, n);
            // Data follows the count only on success; errors and zero send just the status.
            if (n > 0)
                reply += data;
            return true;
        }
        case 'C':
            if (session.device)
                session.device->Release(session.id);
            session.device.reset();
            reply = "c";
            return true;
        default:
            return false;
    }
}
