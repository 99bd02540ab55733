#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Connection {

// Gives a blocking write call a bounded wait. hidraw's write blocks until the
// device has taken the report or the kernel gives up (5 s for USB HID), and
// it can be neither cancelled nor polled (hidraw calls itself always
// writable), so the write runs on a thread of its own while the caller waits
// only as long as it wants.
//
// A write the caller stopped waiting for stays in flight; the next write
// first waits for it, within its own limit. If that late write went through
// and the next one carries the same bytes (the connection retrying the
// report it believes was not taken), it is not sent a second time.
//
// The thread owns the write function (and whatever it captures), so a device
// handle captured there stays open until a write in flight has ended, also
// after this object is gone.
class BoundedWriter {
public:
    // Bytes written or a negative code, as the system's write gives them.
    using WriteFunction = std::function<int(const uint8_t* data, size_t size)>;
    // Runs the writer's loop on a thread of its own (detached); tests start
    // it when they want, to see a write the thread has not taken yet.
    using ThreadStarter = std::function<void(std::function<void()> loop)>;
    static constexpr int kTimedOut = -7;  // kUSBErrorTimeout

    explicit BoundedWriter(WriteFunction write, ThreadStarter start = DetachedThread);
    ~BoundedWriter();
    BoundedWriter(const BoundedWriter&) = delete;
    BoundedWriter& operator=(const BoundedWriter&) = delete;

    // The write's result, or kTimedOut when it has not ended within timeoutMs.
    int Write(const uint8_t* data, size_t size, unsigned timeoutMs);

    static void DetachedThread(std::function<void()> loop);

private:
    struct Shared {
        std::mutex lock;
        std::condition_variable changed;
        WriteFunction write;
        std::vector<uint8_t> data;
        bool queued = false;   // data waits for the thread
        bool busy = false;     // the thread is inside write
        bool done = false;     // result holds the last write's outcome
        bool abandoned = false;  // nobody waited for the last write's end
        int result = 0;
        bool quit = false;
    };
    static void Run(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared_;
};

}  // namespace Connection
