#pragma once

#include <cstddef>
#include <cstdint>
#include <wx/string.h>

#include "util/noncopyable.h"
#include "util/wruntimeerror.h"

namespace Connection {

// Transport input/output error.
class Exception : public wruntime_error {
public:
    explicit Exception(const wchar_t* message) : wruntime_error(message) {}
    explicit Exception(const wxString& message) : wruntime_error(message) {}
};

// Time-out of Send, Receive or FlushReceiveBuffer. Catch before Exception.
class Timeout : public Exception {
public:
    explicit Timeout(const wchar_t* message) : Exception(message) {}
    explicit Timeout(const wxString& message) : Exception(message) {}
};

// Failure to open a connection.
class OpenError : public Exception {
public:
    explicit OpenError(const wchar_t* message) : Exception(message) {}
    explicit OpenError(const wxString& message) : Exception(message) {}
};

// A byte-stream connection to the device. One thread uses it at a time: it has
// no lock of its own.
class Conn : private noncopyable {
public:
    virtual ~Conn() = default;

    // Writes the whole buffer; throws Timeout when it is not done within 1000 ms.
    void Send(const void* data, size_t length);
    // Reads one line without its line feed into buffer (capacity + 1 bytes),
    // zero-terminated; returns the characters stored. The time-out covers the
    // whole line.
    size_t Receive(char* buffer, size_t capacity, uint16_t timeoutMs);
    // Drops input until the line has been quiet for 100 ms.
    void FlushReceiveBuffer(uint16_t timeoutMs);
    // Waits about 10 ms for one byte.
    bool PollByte(char* byte);
    // True when input has arrived that a read takes at once; never waits.
    // A transport that cannot tell without waiting says false.
    virtual bool InputReady() { return false; }

    wxString GetName() const { return name_; }

protected:
    // Delivers at most one byte; 0 when none came within the transport's short wait.
    virtual int DoRead(char* byte) = 0;
    // Hands over what the transport accepts now; returns that count.
    virtual int DoWrite(const void* data, size_t length) = 0;
    // Drops buffered input, then reads once more and throws that byte away.
    virtual void DiscardInput() = 0;

    wxString name_;
};

}  // namespace Connection
