#include "connect/usb/usbsyncdevice.h"

#include <algorithm>

#include "connect/usberror.h"

namespace Connection {

namespace {
// Stands for "no limit" in the blocking calls (about 24 days).
constexpr unsigned kNoLimitMs = 0x7FFFFFFF;

unsigned WaitLimit(int timeoutMs) {
    return timeoutMs < 0 ? kNoLimitMs : static_cast<unsigned>(timeoutMs);
}
}  // namespace

void USBSyncDevice::Request::Finish(int code) {
    state = State::Done;
    result = code < 0 ? code : kUSBSuccess;
    transferred = code < 0 ? 0 : static_cast<size_t>(code);
}

int USBSyncDevice::Collect(Request& request, size_t* transferred) {
    if (request.state != State::Done)
        return kUSBPending;
    request.state = State::Idle;
    *transferred = request.transferred;
    return request.result;
}

int USBSyncDevice::StartRead(uint8_t* target, size_t size) {
    readTarget_ = target;
    readSize_ = size;
    read_.state = State::Queued;
    return kUSBPending;
}

USBWait USBSyncDevice::WaitRead(int timeoutMs) {
    if (read_.state == State::Done)
        return USBWait::Completed;
    if (read_.state == State::Idle)
        return USBWait::TimedOut;  // nothing queued: nothing will complete
    const int n = ReadFor(readTarget_, readSize_, WaitLimit(timeoutMs));
    if (n == 0)
        return USBWait::TimedOut;
    read_.Finish(n);
    return USBWait::Completed;
}

int USBSyncDevice::ReadResult(size_t* transferred) {
    return Collect(read_, transferred);
}

void USBSyncDevice::CancelRead() {
    if (read_.state == State::Queued)
        read_.Finish(kUSBErrorInterrupted);
}

int USBSyncDevice::StartWrite(const uint8_t* data, size_t size, unsigned transferTimeoutMs) {
    writeData_.assign(data, data + size);
    writeLimitMs_ = transferTimeoutMs;
    write_.state = State::Queued;
    return kUSBPending;
}

// The write runs for the shorter of the wait and the transfer's own limit. If
// the wait was the shorter one, a refusal only means "not yet": the request
// stays queued, as an overlapped write would, until the caller cancels it.
USBWait USBSyncDevice::WaitWrite(int timeoutMs) {
    if (write_.state == State::Done)
        return USBWait::Completed;
    if (write_.state == State::Idle)
        return USBWait::TimedOut;
    const unsigned transferLimit = writeLimitMs_ == 0 ? kNoLimitMs : writeLimitMs_;
    const unsigned waitLimit = WaitLimit(timeoutMs);
    const int n = WriteFor(writeData_.data(), writeData_.size(), std::min(transferLimit, waitLimit));
    if (n == kUSBErrorTimeout && waitLimit < transferLimit)
        return USBWait::TimedOut;
    write_.Finish(n);
    return USBWait::Completed;
}

int USBSyncDevice::WriteResult(size_t* transferred) {
    return Collect(write_, transferred);
}

void USBSyncDevice::CancelWrite() {
    if (write_.state == State::Queued)
        write_.Finish(kUSBErrorInterrupted);
}

}  // namespace Connection
