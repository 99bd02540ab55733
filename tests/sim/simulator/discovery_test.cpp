#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "simprocess.h"

namespace {

// Sends one datagram to the simulator's discovery port on loopback and
// returns the answer, or an empty string when none came within timeoutMs.
std::string Query(int port, const std::string& request, int timeoutMs = 1000) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    std::string answer;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) > 0) {
        char buffer[1500];
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n > 0)
            answer.assign(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return answer;
}

}  // namespace

TEST(SimDiscovery, AnswersAUnicastRequestInBothForms) {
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
    EXPECT_EQ(Query(sim.UdpPort(), "DD", 300), "");
    EXPECT_EQ(Query(sim.UdpPort(), "X", 300), "");
    EXPECT_EQ(Query(sim.UdpPort(), "D").substr(0, 1), "\x02");
    // Without a delay the bootloader may be up before the answer is formed.
    const std::string mode = sim.Control("bootloader enter");
    EXPECT_TRUE(mode == "OK mode=to-bootloader" || mode == "OK mode=bootloader") << mode;
    EXPECT_EQ(Query(sim.UdpPort(), "D", 300), "");
}

TEST(SimDiscovery, OffUnlessAPortIsGiven) {
    SimProcess sim;
    EXPECT_EQ(sim.UdpPort(), -1);
    EXPECT_EQ(sim.Control("discovery-form text"), "ERR discovery is off (start with --udp-port)");
}
