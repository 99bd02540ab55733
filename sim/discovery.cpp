#include "discovery.h"

#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>

Discovery::Discovery(const std::string& address, int port, bool fieldForm, IdentitySource identity,
                     Predicate answering)
    : fieldForm_(fieldForm), identity_(std::move(identity)), answering_(std::move(answering)) {
    fd_ = net::BindUdp(address, port, port_);
}

Discovery::~Discovery() { Stop(); }

void Discovery::Start() { thread_ = std::thread([this] { Run(); }); }

void Discovery::Stop() {
    stop_.Fire();
    if (thread_.joinable())
        thread_.join();
    net::CloseFd(fd_);
}

std::string Discovery::TextForm(const Identity& id) {
    char mac[32];
    std::snprintf(mac, sizeof mac, "%02X:%02X:%02X:%02X:%02X:%02X", id.mac[0], id.mac[1], id.mac[2], id.mac[3],
                  id.mac[4], id.mac[5]);
    return id.name + "\r\n" + mac + "\r\n";
}

std::string Discovery::FieldForm(const Identity& id) {
    std::string out;
    out += '\x02';
    out.append(reinterpret_cast<const char*>(id.mac), 6);
    out += "\r\n";
    out += '\x04';
    out += id.name + "\r\n";
    out += '\x05';
    out.append(reinterpret_cast<const char*>(id.ip), 4);
    out += "\r\n";
    return out;
}

void Discovery::Run() {
    char buffer[1500];
    while (net::WaitReadable(fd_, stop_, -1) == net::Wait::Ready) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        ssize_t n = recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n != 1 || buffer[0] != 'D' || !answering_())
            continue;  // only the one-byte request is answered
        Identity id = identity_();
        std::string answer = fieldForm_ ? FieldForm(id) : TextForm(id);
        sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
    }
}
