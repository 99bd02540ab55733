#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "faults.h"

// What the device answers to one command line: nothing (commands such as
// !BLOADER, and muted devices), or one line after an optional delay (the
// duration of a flash erase, say).
struct Reply {
    bool answer = false;
    std::string text;
    int delayMs = 0;

    static Reply None() { return {}; }
    static Reply Line(std::string text, int delayMs = 0) { return {true, std::move(text), delayMs}; }
};

// One connection of a host to the device: a TCP client, an open USB bulk
// session or an open HID bootloader session. The transport feeds received
// bytes in from a single thread; complete lines go to the handler, whose
// answer is sent back with the faults applied. Lines may also be sent at any
// time from other threads (live data, log lines); each line is written whole.
class HostLink {
public:
    using Handler = std::function<Reply(HostLink&, const std::string& line)>;

    HostLink(std::string name, Faults& faults, bool crlf, bool verbose);
    virtual ~HostLink() = default;
    HostLink(const HostLink&) = delete;
    HostLink& operator=(const HostLink&) = delete;

    void SetHandler(Handler handler) { handler_ = std::move(handler); }
    // The application forgives a CR before the line feed (terminal programs
    // send one); the bootloader takes every byte before the line feed as
    // part of the command.
    void SetStrictLines(bool strict) { strict_ = strict; }
    // Called on the transport's reading thread only.
    void Feed(const char* data, size_t length);
    // Sends one line (the line end is added). Unsolicited lines are kept back
    // while the device is muted completely.
    void SendLine(const std::string& line, bool unsolicited = false);
    // Ends the connection from the device side; wakes a delayed answer.
    void Close();
    bool Closed() const { return closed_; }
    const std::string& Name() const { return name_; }

    // Live data and diagnostics switches of this connection.
    int Sr() const { return sr_; }
    void SetSr(int sr) {
        sr_ = sr;
        ++srEpoch_;
    }
    // Changes with every SR command, so the live-data thread restarts the
    // record clock even when the same setting is sent again.
    unsigned SrEpoch() const { return srEpoch_; }
    bool Diag() const { return diag_; }
    void SetDiag(bool on) { diag_ = on; }
    // Owned by the live-data thread: when the next record and log line are due.
    double nextRecord = 0.0;
    double nextDiag = 0.0;
    unsigned seenEpoch = 0;

protected:
    virtual void WriteRaw(const std::string& bytes) = 0;
    virtual void DoClose() = 0;
    // TCP links count commands for the drop-after fault.
    virtual bool CountsForDrop() const { return false; }

private:
    void HandleLine(const std::string& line);
    // line: the command the reply answers.
    void Answer(const std::string& line, Reply reply);
    bool AnswersMuted() const;
    bool Pause(int ms);

    std::string name_;
    Faults& faults_;
    bool crlf_;
    bool strict_ = false;
    bool verbose_;
    Handler handler_;
    std::string pending_;
    std::mutex writeMutex_;
    std::mutex closeMutex_;
    std::condition_variable closeWake_;
    std::atomic<bool> closed_{false};
    std::atomic<int> sr_{0};
    std::atomic<unsigned> srEpoch_{0};
    std::atomic<bool> diag_{false};
};
