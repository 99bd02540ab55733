/*
 * Speaks the tunnel's framing over a Unix stream socket. Each message is a 4-byte length in host
 * byte order that counts an opcode byte and its payload, and each reply has the same prefix with
 * its own opcode first. Exchange does one request and reply, and List, Open, Write, Read and Close
 * build on it. ReadLine and Ask add line handling on top, keeping text past a newline in pending_
 * for the next call.
 */
#include "tunnelclient.h"

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

int32_t I32At(const std::string& s, size_t pos) {
    int32_t v = 0;
    if (pos + 4 > s.size())
        throw std::runtime_error("TunnelClient: short reply");
    std::memcpy(&v, s.data() + pos, 4);
    return v;
}

uint16_t U16At(const std::string& s, size_t pos) {
    uint16_t v = 0;
    if (pos + 2 > s.size())
        throw std::runtime_error("TunnelClient: short reply");
    std::memcpy(&v, s.data() + pos, 2);
    return v;
}

std::string StrAt(const std::string& s, size_t& pos) {
    uint16_t n = U16At(s, pos);
    pos += 2;
    // A string is a 16-bit length followed by its bytes; pos moves past both for the next field.
    std::string out = s.substr(pos, n);
    pos += n;
    return out;
}

void ReadExactly(int fd, char* p, size_t n) {
    while (n > 0) {
        ssize_t r = recv(fd, p, n, 0);
        if (r <= 0)
            throw std::runtime_error("TunnelClient: connection closed");
        p += r;
        n -= static_cast<size_t>(r);
    }
}

}  // namespace

std::string TunnelU32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

std::string TunnelStr(const std::string& s) {
    uint16_t n = static_cast<uint16_t>(s.size());
    return std::string(reinterpret_cast<const char*>(&n), 2) + s;
}

TunnelClient::TunnelClient(const std::string& socketPath) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, socketPath.c_str(), sizeof a.sun_path - 1);
    if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        throw std::runtime_error("TunnelClient: cannot connect");
    // Without this, a reply that never comes would block the test; with it, recv fails and
    // ReadExactly throws after 15 seconds of silence.
    timeval tv{15, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

TunnelClient::~TunnelClient() { close(fd_); }

std::string TunnelClient::Exchange(char opcode, const std::string& payload) {
    std::string message = TunnelU32(static_cast<uint32_t>(payload.size() + 1)) + opcode + payload;
    if (send(fd_, message.data(), message.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(message.size()))
        throw std::runtime_error("TunnelClient: send failed");
    char header[4];
    ReadExactly(fd_, header, 4);
    uint32_t n = 0;
    std::memcpy(&n, header, 4);
    std::string reply(n, '\0');
    ReadExactly(fd_, reply.data(), n);
    return reply;
}

std::vector<TunnelClient::Device> TunnelClient::List() {
    std::string r = Exchange('L', "");
    if (r.empty() || r[0] != 'l')
        throw std::runtime_error("TunnelClient: bad list reply");
    std::vector<Device> list;
    // The reply is 'l', then a 16-bit count at offset 1, then from offset 3 for each device a kind
    // byte, vid, pid, and the path, product and serial strings.
    size_t pos = 3;
    for (uint16_t i = 0, n = U16At(r, 1); i < n; ++i) {
        Device d;
        d.kind = r.at(pos++);
        d.vid = U16At(r, pos);
        d.pid = U16At(r, pos + 2);
        pos += 4;
        d.path = StrAt(r, pos);
        d.product = StrAt(r, pos);
        d.serial = StrAt(r, pos);
        list.push_back(d);
    }
    return list;
}

int TunnelClient::Open(const std::string& path) {
    std::string r = Exchange('O', TunnelStr(path));
    // Bytes buffered from an earlier device are dropped, so ReadLine starts fresh.
    pending_.clear();
    // -100 marks a reply with an unexpected opcode; otherwise the 32-bit result follows that
    // opcode.
    return r.at(0) == 'o' ? I32At(r, 1) : -100;
}

int TunnelClient::Write(const std::string& bytes, uint32_t timeoutMs) {
    std::string r = Exchange('W', TunnelU32(timeoutMs) + bytes);
    return r.at(0) == 'w' ? I32At(r, 1) : -100;
}

int TunnelClient::Read(std::string& data, uint32_t max, uint32_t timeoutMs) {
    std::string r = Exchange('R', TunnelU32(max) + TunnelU32(timeoutMs));
    if (r.at(0) != 'r')
        return -100;
    int n = I32At(r, 1);
    data = n > 0 ? r.substr(5) : std::string();
    return n;
}

void TunnelClient::Close() { Exchange('C', ""); }

int TunnelClient::WriteReport(const std::string& text) {
    int result = 0;
    // The pos == 0 term sends one all-zero report for empty text. 130 bytes go as three reports
    // starting at 0, 64 and 128, each made of report id 0 and up to 64 bytes, padded with zeros.
    // It stops at the first report that is not wholly written.
    for (size_t pos = 0; pos < text.size() || pos == 0; pos += 64) {
        std::string report(65, '\0');
        std::string part = text.substr(pos, 64);
        report.replace(1, part.size(), part);
        result = Write(report);
        if (result != 65)
            return result;
    }
    return result;
}

std::string TunnelClient::ReadLine(bool hid, uint32_t timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto nl = pending_.find('\n');
        if (nl != std::string::npos) {
            std::string line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            return line;
        }
        // The time left is worked out again each round, so several short reads share one time-out.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return "";
        std::string data;
        int n = Read(data, hid ? 65 : 128, static_cast<uint32_t>(left.count()));
        if (n < 0)
            return "";
        // A HID report's first byte is its id; the text is the bytes after it up to the first
        // zero, so "\0OK\n\0\0" gives "OK\n".
        if (hid && n > 0)
            data = data.substr(1, data.find('\0', 1) == std::string::npos ? std::string::npos : data.find('\0', 1) - 1);
        pending_ += data;
    }
}

std::string TunnelClient::Ask(const std::string& line, bool hid, uint32_t timeoutMs) {
    int w = hid ? WriteReport(line + "\n") : Write(line + "\n");
    if (w <= 0)
        return "";
    for (;;) {
        std::string answer = ReadLine(hid, timeoutMs);
        // Lines starting with '@' or '#' are skipped, and each ReadLine gets the full timeoutMs
        // again, so the total wait can run longer.
        if (answer.empty() || (answer[0] != '@' && answer[0] != '#'))
            return answer;
    }
}
