#pragma once

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

// A loopback TCP peer that plays the device's side of a conversation and
// checks every byte the host sends against a transcript:
//
//   > ?DEV            the host must send exactly "?DEV\n" next
//   < =DEV=VEMO       send "=DEV=VEMO\n"
//   <- text           send text without a line feed
//   wait 200          pause 200 ms
//   silent            from here on read everything and answer nothing
//   close             close the connection
//
// In "<" and ">" lines the escapes \r, \n and \\ stand for CR, LF and a
// backslash. Blank lines and lines starting with "#" are ignored.
//
// The first byte that differs from the transcript, or any byte while no step
// is left, is a failure: the peer records it and closes the connection, so
// the host sees a dead device instead of hanging on an answer. Steps can be
// added while the conversation runs; they are played in order.
class ScriptedPeer {
public:
    explicit ScriptedPeer(const std::string& transcript = std::string());
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    unsigned short Port() const { return port_; }

    // Appends transcript lines (same format as the constructor's).
    void Add(const std::string& transcript);

    // Waits until every step has been played (or the peer failed); true when
    // they were all played within timeoutMs.
    bool WaitForSteps(int timeoutMs = 10000);

    // Waits until every step has been played and the host has closed the
    // connection (a destroyed device closes it), then returns the failure
    // text; empty when the host said exactly what the transcript expects.
    std::string Finish(int timeoutMs = 15000);

    // Every byte the host has sent so far.
    std::string Received() const;
    std::string Failure() const;

private:
    enum class Kind { Expect, Send, Wait, Silent, Close };
    struct Step {
        Kind kind;
        std::string text;
        int ms = 0;
    };

    static Step ParseStep(const std::string& line);
    void Run();
    bool Accept();
    void Play(const Step& step);
    void Expect(const std::string& bytes);
    void SendBytes(const std::string& bytes);
    void StaySilent();
    void WatchForStray();
    bool ReadByte(char* byte, int waitMs);
    void Fail(const std::string& why);
    void CloseClient();
    bool NextStep(Step* step);
    void MarkStepDone();

    std::intptr_t listenFd_ = -1;
    std::intptr_t clientFd_ = -1;
    unsigned short port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> hostClosed_{false};

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Step> steps_;
    bool busy_ = false;  // a step is being played
    std::string failure_;
    std::string received_;

    std::thread thread_;
};
