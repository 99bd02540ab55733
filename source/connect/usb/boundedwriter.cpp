/*
 * Runs each write on a separate loop thread and lets the caller wait for it only until a deadline.
 * The object and the thread share one Shared block through a shared_ptr, guarded by its mutex,
 * with one condition variable signalling every flag change. Write hands data over by setting
 * queued; Run clears it, holds busy during the call and sets done with the result afterwards.
 */
#include "connect/usb/boundedwriter.h"

#include <chrono>
#include <thread>

namespace Connection {

BoundedWriter::BoundedWriter(WriteFunction write, ThreadStarter start) : shared_(std::make_shared<Shared>()) {
    shared_->write = std::move(write);
    // The lambda holds its own shared_ptr, so Shared and the write function outlive this object
    // while the thread runs.
    start([shared = shared_] { Run(shared); });
}

void BoundedWriter::DetachedThread(std::function<void()> loop) {
    std::thread(std::move(loop)).detach();
}

// Does not wait for a write in flight: the thread ends after it.
BoundedWriter::~BoundedWriter() {
    std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->quit = true;
    shared_->changed.notify_all();
}

void BoundedWriter::Run(std::shared_ptr<Shared> shared) {
    std::unique_lock<std::mutex> hold(shared->lock);
    for (;;) {
        shared->changed.wait(hold, [&] { return shared->queued || shared->quit; });
        if (shared->quit)
            return;
        shared->queued = false;
        shared->busy = true;
        // Copied so the write can run with the lock released.
        const std::vector<uint8_t> data = shared->data;
        hold.unlock();
        const int result = shared->write(data.data(), data.size());
        hold.lock();
        shared->busy = false;
        shared->done = true;
        shared->result = result;
        shared->changed.notify_all();
    }
}

int BoundedWriter::Write(const uint8_t* data, size_t size, unsigned timeoutMs) {
    Shared& s = *shared_;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> hold(s.lock);
    // First waits out a write still in flight from an earlier, abandoned call; one deadline covers
    // this wait and the new write together.
    if (!s.changed.wait_until(hold, deadline, [&] { return !s.busy; }))
        return kTimedOut;  // the earlier write is still in flight
    // Example: a 65-byte write timed out, then returned 65 late; a retry with the same 65 bytes
    // returns 65 without sending again. A late failure (negative result) is sent anew.
    const bool sameAsLate = s.abandoned && s.done && s.result >= 0 &&
                            s.data == std::vector<uint8_t>(data, data + size);
    s.abandoned = false;
    if (sameAsLate) {
        s.done = false;
        return s.result;
    }
    s.data.assign(data, data + size);
    s.done = false;
    s.queued = true;
    s.changed.notify_all();
    if (!s.changed.wait_until(hold, deadline, [&] { return s.done; })) {
        s.abandoned = true;
        return kTimedOut;
    }
    s.done = false;
    return s.result;
}

}  // namespace Connection
