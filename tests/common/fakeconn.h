#pragma once

#include <deque>
#include <functional>
#include <string>

#include "connect/conn.h"

// An in-memory transport for the timed operations of Conn and for protocol
// tests that need no socket. Bytes queued with Feed are delivered one per
// DoRead; an empty queue makes DoRead wait a little (as a real transport's
// short wait does) and return 0. Everything written is appended to Written().
class FakeConn : public Connection::Conn {
public:
    explicit FakeConn(const wxString& name = "fake") { name_ = name; }

    void Feed(const std::string& bytes) { input_.insert(input_.end(), bytes.begin(), bytes.end()); }
    const std::string& Written() const { return written_; }
    int writeCalls = 0;
    int discardCalls = 0;
    // How many bytes DoWrite accepts per call; negative accepts everything.
    int acceptPerWrite = -1;
    // Called before each DoRead; lets a test make data arrive over time.
    std::function<void()> onRead;
    int readWaitMs = 1;

protected:
    int DoRead(char* byte) override;
    int DoWrite(const void* data, size_t length) override;
    void DiscardInput() override;

private:
    std::deque<char> input_;
    std::string written_;
};
