/*
 * Speaks the simulator's line protocol over a loopback TCP socket. Received bytes are kept in
 * buffer_ and cut into lines by ReadLine, which Ask and Records build on, each with one overall
 * deadline so that a slow trickle of lines cannot stretch a call past its timeout. While Ask waits
 * for an answer, it sorts "@" and "#" lines into the public records and logs vectors. Records
 * keeps only "@" lines and moves "#" lines to logs. Once recv reports the end of the stream,
 * closed_ stays set and every later read returns an empty string at once.
 */
#include "lineclient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

LineClient::LineClient(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Connects only to 127.0.0.1. A failed socket or connect throws, so no client is left without
    // a connection.
    if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        throw std::runtime_error("LineClient: cannot connect");
}

LineClient::~LineClient() { close(fd_); }

void LineClient::Send(const std::string& line) {
    std::string out = line + "\n";
    // MSG_NOSIGNAL makes a send to a peer that has gone return an error instead of raising
    // SIGPIPE, which would end the test process. A short send also throws.
    if (send(fd_, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size()))
        throw std::runtime_error("LineClient: send failed");
}

std::string LineClient::ReadLine(int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            // A "\r\n" line end is cut to the bare line, so answers compare equal whichever line
            // end the device uses.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{fd_, POLLIN, 0};
        // An empty string stands for a timeout and for a closed peer alike, and also for an empty
        // line from the device. Records tells them apart through closed_.
        if (closed_ || left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return "";
        char chunk[4096];
        ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            closed_ = true;
            return "";
        }
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

std::string LineClient::Ask(const std::string& command, int timeoutMs) {
    Send(command);
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        std::string line = left.count() > 0 ? ReadLine(static_cast<int>(left.count())) : std::string();
        if (line.empty())
            return line;
        // Unrequested records and log lines may arrive ahead of the answer. They are kept, not
        // taken for the answer.
        if (line[0] == '@')
            records.push_back(line);
        else if (line[0] == '#')
            logs.push_back(line);
        else
            return line;
    }
}

std::vector<std::string> LineClient::Records(size_t n, int timeoutMs) {
    std::vector<std::string> out;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out.size() < n) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        std::string line = ReadLine(static_cast<int>(left.count()));
        // After a timeout closed_ is still false, so the loop goes round and leaves at the
        // deadline check. Lines that are neither "@" nor "#" are dropped here.
        if (line.empty() && closed_)
            break;
        if (!line.empty() && line[0] == '@')
            out.push_back(line);
        else if (!line.empty() && line[0] == '#')
            logs.push_back(line);
    }
    return out;
}

long long RecordItem(const std::string& record, const std::string& name) {
    size_t pos = 0;
    for (;;) {
        pos = record.find(name + "=", pos);
        if (pos == std::string::npos)
            return -1;
        // The match must start an item. A hit inside another name is skipped: "I1" first finds the
        // "I1=" inside "CNTI1=", preceded by 'T', and searches on. std::stoll stops at the next
        // ';' and throws when the value is not a number.
        if (pos == 0 || record[pos - 1] == ';' || record[pos - 1] == '@')
            return std::stoll(record.substr(pos + name.size() + 1));
        pos += name.size();
    }
}

// Drops the leading "!": Accepted("!INIT") gives {"!INIT", "=INIT=OK"}.
Step Accepted(const std::string& command) { return {command, "=" + command.substr(1) + "=OK"}; }

void ExpectConversation(LineClient& client, const std::vector<Step>& steps) {
    for (const auto& step : steps)
        EXPECT_EQ(client.Ask(step.command), step.answer) << "> " << step.command;
}
