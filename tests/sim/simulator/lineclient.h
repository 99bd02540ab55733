#pragma once

#include <string>
#include <vector>

// A raw TCP client for the simulator's command port: sends lines, reads
// lines, and separates answers from "@" records and "#" log lines.
class LineClient {
public:
    explicit LineClient(int port);
    ~LineClient();
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;

    void Send(const std::string& line);      // adds the line feed
    // One line without its line end; empty when nothing came within timeoutMs.
    std::string ReadLine(int timeoutMs = 2000);
    // Sends a command and returns the next line that is neither "@" nor "#",
    // or an empty string when none came within timeoutMs.
    std::string Ask(const std::string& command, int timeoutMs = 2000);
    // Reads lines until n "@" records have arrived (or the time is up).
    std::vector<std::string> Records(size_t n, int timeoutMs);
    // True when the peer closed the connection (EOF seen by ReadLine).
    bool Closed() const { return closed_; }

    std::vector<std::string> records;  // "@" lines seen by Ask
    std::vector<std::string> logs;     // "#" lines seen by Ask

private:
    int fd_ = -1;
    std::string buffer_;
    bool closed_ = false;
};

// The value of one item NAME=VALUE of an "@" record, or -1 when missing.
long long RecordItem(const std::string& record, const std::string& name);

// One step of a conversation with the device: a command and its whole answer.
struct Step {
    std::string command;
    std::string answer;
};
// A write the device accepts: answered "=" + the command without "!" + "=OK".
Step Accepted(const std::string& command);
// Sends the commands in order and expects each answer (test expectations).
void ExpectConversation(LineClient& client, const std::vector<Step>& steps);
