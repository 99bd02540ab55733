#pragma once

#include <string>

#include "util/noncopyable.h"

namespace Connection {

// One client session on the simulator's USB tunnel socket: a request goes out
// as u32 length, opcode, payload; exactly one reply comes back in the same
// frame. The simulator never sends anything unasked.
class USBTunnelSession : private noncopyable {
public:
    explicit USBTunnelSession(const std::string& socketPath);
    ~USBTunnelSession();

    bool IsOpen() const { return fd_ >= 0; }
    // Sends the request and reads the reply's payload. The simulator answers
    // within the request's own time-out; replyWaitMs is that time-out, and a
    // reply later than that plus a margin counts as a broken session. False
    // (and the session closed) when the session broke or the reply does not
    // carry replyOpcode.
    bool Exchange(char opcode, const std::string& payload, char replyOpcode, std::string* reply,
                  unsigned replyWaitMs = 0);
    void Close();

private:
    bool SendAll(const std::string& bytes);
    bool ReceiveAll(char* data, size_t size, long long deadlineMs);

    int fd_ = -1;
};

}  // namespace Connection
