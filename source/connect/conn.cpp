/*
 * Builds line and block I/O on the transport's byte-at-a-time DoRead and partial DoWrite. Send
 * loops until all bytes are taken, Receive collects one line, FlushReceiveBuffer drains stale
 * input, and PollByte looks briefly for a single byte. Each times itself with a Stopwatch and
 * throws Timeout when its limit passes.
 */
#include "connect/conn.h"

#include <chrono>
#include <thread>
#include <wx/translation.h>

#include "util/log.h"
#include "util/stopwatch.h"

namespace Connection {

namespace {
constexpr int64_t kSendLimitMs = 1000;
constexpr int64_t kQuietMs = 100;
constexpr int64_t kFlushPauseMs = 50;
constexpr int64_t kPollMs = 10;
}  // namespace

void Conn::Send(const void* data, size_t length) {
    const Stopwatch watch;
    auto* p = static_cast<const char*>(data);
    while (length > 0) {
        // A write that takes nothing returns 0, and the loop tries again until 1000 ms have
        // passed.
        const int written = DoWrite(p, length);
        p += written;
        length -= static_cast<size_t>(written);
        if (length == 0)
            return;
        if (watch.ElapsedMs() > kSendLimitMs) {
            VEMO_LOG("connect", "Connection::Conn::Send")("Send timeout error on %s", name_);
            throw Timeout(wxString::Format(_("Connection send timeout error on %s"), name_));
        }
    }
}

size_t Conn::Receive(char* buffer, size_t capacity, uint16_t timeoutMs) {
    const Stopwatch watch;
    size_t count = 0;
    // A full buffer ends the line without a line feed: with capacity 8, "0123456789\n" returns 8,
    // and "89\n" stays unread.
    while (count < capacity) {
        if (DoRead(buffer + count) == 1) {
            if (buffer[count] == '\n')
                break;
            ++count;
        } else if (watch.ElapsedMs() > timeoutMs) {
            buffer[count] = 0;
            VEMO_LOG("connect", "Connection::Conn::Receive")(
                "Receive timeout error on %s, after receiving %ld bytes", name_, static_cast<long>(count));
            throw Timeout(wxString::Format(_("Connection receive timeout error on %s, after receiving %ld bytes"),
                                           name_, static_cast<long>(count)));
        }
    }
    buffer[count] = 0;
    return count;
}

void Conn::FlushReceiveBuffer(uint16_t timeoutMs) {
    const Stopwatch watch;
    Stopwatch sinceLastByte;
    for (;;) {
        char byte;
        if (DoRead(&byte) == 1) {
            // Any byte restarts the quiet timer; DiscardInput then drops whatever else is
            // buffered.
            sinceLastByte.Restart();
            DiscardInput();
        } else if (sinceLastByte.ElapsedMs() > kQuietMs) {
            return;
        }
        if (watch.ElapsedMs() > timeoutMs) {
            VEMO_LOG("connect", "Connection::Conn::FlushReceiveBuffer")("Timeout while flushing input buffer on %s",
                                                                        name_);
            throw Timeout(wxString::Format(_("Timeout while flushing input buffer on %s"), name_));
        }
        // The pause lets more input arrive between checks, so quiet is judged over several pauses.
        std::this_thread::sleep_for(std::chrono::milliseconds(kFlushPauseMs));
    }
}

bool Conn::PollByte(char* byte) {
    const Stopwatch watch;
    if (DoRead(byte) == 1)
        return true;
    for (;;) {
        if (watch.ElapsedMs() > kPollMs)
            return false;
        if (DoRead(byte) == 1)
            return true;
    }
}

}  // namespace Connection
