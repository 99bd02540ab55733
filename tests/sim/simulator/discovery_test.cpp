/*
 * Checks the simulator's answers to one-byte "D" discovery datagrams over UDP. It covers the text
 * form with the serial and MAC lines, and the tagged field form switched on through the control
 * channel. It also checks silence for other datagrams and in the bootloader, and a broadcast reply
 * sent across network namespaces. Query does the unicast round trip on loopback. The broadcast
 * test builds its own socket so that it can also read the reply's destination address.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "preconditions.h"
#include "simprocess.h"
#include "testnetwork.h"

namespace {

// Sends one datagram to the simulator's discovery port on loopback and
// returns the answer, or an empty string when none came within timeoutMs.
std::string Query(int port, const std::string& request, int timeoutMs = 1000) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // An unbound UDP socket gets an ephemeral port at sendto, and the answer is read back on that
    // same socket.
    sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    std::string answer;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) > 0) {
        char buffer[1500];
        // recv cuts short a datagram larger than the 1500-byte buffer, so only answers up to that
        // size compare whole.
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n > 0)
            answer.assign(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return answer;
}

}  // namespace

TEST(SimDiscovery, AnswersAUnicastRequestInBothForms) {
    // Port 0 lets the simulator take a free port, which UdpPort() then reports; the MAC's last
    // three bytes 00:01:02 come from --nic.
    SimProcess sim({"--udp-port", "0", "--serial", "12345", "--nic", "0x000102", "--param", "IP=192.168.1.20"});
    ASSERT_GT(sim.UdpPort(), 0);
    EXPECT_EQ(Query(sim.UdpPort(), "D"), "VEMO-12345\r\n3E:91:5B:00:01:02\r\n");

    EXPECT_EQ(sim.Control("discovery-form field"), "OK");
    const std::string field = std::string("\x02\x3E\x91\x5B\x00\x01\x02\r\n", 9) + "\x04" + "VEMO-12345\r\n" +
                              std::string("\x05\xC0\xA8\x01\x14\r\n", 7);
    EXPECT_EQ(Query(sim.UdpPort(), "D"), field);
}

TEST(SimDiscovery, IgnoresOtherDatagramsAndKeepsQuietInTheBootloader) {
    SimProcess sim({"--udp-port", "0", "--discovery-form", "field", "--bloader-delay", "0"});
    // Only a datagram that is exactly "D" gets an answer; the 300 ms timeouts keep the silent
    // cases short.
    EXPECT_EQ(Query(sim.UdpPort(), "DD", 300), "");
    EXPECT_EQ(Query(sim.UdpPort(), "X", 300), "");
    EXPECT_EQ(Query(sim.UdpPort(), "D").substr(0, 1), "\x02");
    // Without a delay the bootloader may be up before the answer is formed.
    const std::string mode = sim.Control("bootloader enter");
    EXPECT_TRUE(mode == "OK mode=to-bootloader" || mode == "OK mode=bootloader") << mode;
    // In either bootloader mode the simulator gives no discovery answer at all.
    EXPECT_EQ(Query(sim.UdpPort(), "D", 300), "");
}

TEST(SimDiscovery, OffUnlessAPortIsGiven) {
    SimProcess sim;
    // Without --udp-port there is no UDP port, reported as -1, and the control channel refuses
    // discovery commands.
    EXPECT_EQ(sim.UdpPort(), -1);
    EXPECT_EQ(sim.Control("discovery-form text"), "ERR discovery is off (start with --udp-port)");
}

// A device on another network than the requester: its answer goes to every
// host on the interface the request came in on, from its own address.
TEST(SimDiscovery, AnswersByBroadcastWhenAskedTo) {
    const std::string why = TestNetwork::Unavailable();
    if (!why.empty())
        VEMO_SKIP_OR_FAIL("needs network namespaces: " << why);
    TestNetwork network(1, std::string(TestNetwork::kForeignDeviceAddress) + "/16");
    std::unique_ptr<SimProcess> sim;
    {
        // The braces end the device scope before the host scope begins, so only the simulator's
        // start runs under it and the test's socket is made on the host side.
        NetnsScope inDevice(network.Device());
        sim = std::make_unique<SimProcess>(std::vector<std::string>{
            "--udp-port", "30303", "--udp-address", "0.0.0.0", "--serial", "12345", "--nic", "0x000102",
            "--discovery-reply", "broadcast"});
    }
    NetnsScope inHost(network.Host());
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    setsockopt(fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_BINDTODEVICE, "vh0", 3);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(40404);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    sockaddr_in everyone{};
    everyone.sin_family = AF_INET;
    everyone.sin_port = htons(30303);
    everyone.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    ASSERT_EQ(sendto(fd, "D", 1, 0, reinterpret_cast<sockaddr*>(&everyone), sizeof everyone), 1);
    pollfd p{fd, POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 2000), 0) << "no answer";
    char buffer[1500];
    sockaddr_in from{};
    iovec data{buffer, sizeof buffer};
    // The control buffer is sized and aligned for one in_pktinfo message, the only one asked for.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(fd, &message, 0);
    ASSERT_GT(n, 0);
    std::string to;
    // If no IP_PKTINFO message arrives, to stays empty and the last check fails.
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO)
            to = inet_ntoa(reinterpret_cast<const in_pktinfo*>(CMSG_DATA(c))->ipi_addr);
    close(fd);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), "VEMO-12345\r\n3E:91:5B:00:01:02\r\n");
    // The reply must come from the device's own address and the discovery port, and go to the
    // limited broadcast address rather than back to the requester.
    EXPECT_EQ(std::string(inet_ntoa(from.sin_addr)) + ":" + std::to_string(ntohs(from.sin_port)), "172.31.5.20:30303");
    EXPECT_EQ(to, "255.255.255.255");
}
