/*
 * Serves Conn's overridden hooks from test-controlled buffers: DoRead pops one queued byte or
 * returns 0 after readWaitMs, and DoWrite appends at most acceptPerWrite bytes and counts its
 * calls.
 */
#include "fakeconn.h"

#include <chrono>
#include <thread>

int FakeConn::DoRead(char* byte) {
    if (onRead)
        onRead();
    if (input_.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(readWaitMs));
        *byte = 0;
        return 0;
    }
    *byte = input_.front();
    input_.pop_front();
    return 1;
}

int FakeConn::DoWrite(const void* data, size_t length) {
    ++writeCalls;
    size_t n = acceptPerWrite < 0 ? length : std::min(length, static_cast<size_t>(acceptPerWrite));
    written_.append(static_cast<const char*>(data), n);
    // Accepting nothing still takes a millisecond, so a caller retrying its writes sees time pass.
    if (acceptPerWrite == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return static_cast<int>(n);
}

void FakeConn::DiscardInput() {
    ++discardCalls;
    input_.clear();
    char ignored;
    DoRead(&ignored);
}
