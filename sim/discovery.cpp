/*
 * Answers discovery datagrams from one background thread. Start launches Run, which waits for a
 * readable socket until the stop flag fires and reads each datagram together with its arrival
 * interface. It then formats the identity and hands it to Answer. Both the identity and the
 * decision to answer come from the callbacks at each request. Stop fires the flag and joins the
 * thread before closing the socket.
 */
#include "discovery.h"

#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

Discovery::Discovery(const std::string& address, int port, bool fieldForm, bool broadcastReply,
                     IdentitySource identity, Predicate answering)
    : fieldForm_(fieldForm), broadcastReply_(broadcastReply), identity_(std::move(identity)),
      answering_(std::move(answering)) {
    fd_ = net::BindUdp(address, port, port_);
    const int on = 1;
    // The interface of each request, for an answer by broadcast on it.
    setsockopt(fd_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    // Without this option the kernel refuses the send to the broadcast address in Answer.
    setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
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

// Each field is a tag byte, then its value, then CRLF; the MAC (6 bytes) and IPv4 address (4
// bytes) go out as raw binary, not text.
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
        iovec data{buffer, sizeof buffer};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &data;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        ssize_t n = recvmsg(fd_, &message, 0);
        // A failed read (n of -1), a longer datagram, or any request while the predicate says no
        // all go unanswered.
        if (n != 1 || buffer[0] != 'D' || !answering_())
            continue;  // only the one-byte request is answered
        int interfaceIndex = 0;
        // The index stays 0 when no packet-info record came with the datagram.
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO)
                interfaceIndex = reinterpret_cast<const in_pktinfo*>(CMSG_DATA(c))->ipi_ifindex;
        Identity id = identity_();
        Answer(fieldForm_ ? FieldForm(id) : TextForm(id), from, interfaceIndex);
    }
}

void Discovery::Answer(const std::string& answer, const sockaddr_in& from, int interfaceIndex) {
    if (!broadcastReply_) {
        sendto(fd_, answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*>(&from), sizeof from);
        return;
    }
    // Keeps the sender's port, so the broadcast reaches the port the request came from.
    sockaddr_in everyone = from;
    everyone.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    iovec data{const_cast<char*>(answer.data()), answer.size()};
    // Zeroed, so the packet-info fields other than the interface index go out as zero.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = &everyone;
    message.msg_namelen = sizeof everyone;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo out{};
    out.ipi_ifindex = interfaceIndex;
    std::memcpy(CMSG_DATA(c), &out, sizeof out);
    sendmsg(fd_, &message, 0);
}
