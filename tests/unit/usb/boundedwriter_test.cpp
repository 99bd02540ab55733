#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "connect/usb/boundedwriter.h"

using Connection::BoundedWriter;

namespace {

// A device whose write blocks until the test lets it go, as a stalled HID
// device blocks hidraw's write; it counts the writes that reached it.
struct StallingDevice {
    std::mutex lock;
    std::condition_variable changed;
    bool stalled = false;
    int result = 0;  // what a write returns once let go (0: the bytes given)
    std::atomic<int> writes{0};
    std::atomic<bool>* closed = nullptr;

    ~StallingDevice() {
        if (closed)
            *closed = true;
    }
    int Write(size_t size) {
        ++writes;
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return !stalled; });
        return result != 0 ? result : static_cast<int>(size);
    }
    void Stall(bool on) {
        std::lock_guard<std::mutex> hold(lock);
        stalled = on;
        changed.notify_all();
    }
};

BoundedWriter::WriteFunction Over(const std::shared_ptr<StallingDevice>& device) {
    return [device](const uint8_t*, size_t size) { return device->Write(size); };
}

const uint8_t kReport[65] = {0, 'A'};
const uint8_t kOther[65] = {0, 'B'};

TEST(BoundedWriter, AWriteThatEndsInTimeGivesItsResult) {
    auto device = std::make_shared<StallingDevice>();
    BoundedWriter writer(Over(device));
    EXPECT_EQ(writer.Write(kReport, 65, 1000), 65);
    device->result = -5;
    EXPECT_EQ(writer.Write(kReport, 65, 1000), -5);
    EXPECT_EQ(device->writes, 2);
}

// The caller's wait ends at its limit however long the device stalls; the
// retry of the same report is not sent twice once the late write went out.
TEST(BoundedWriter, AStalledWriteEndsAtTheLimitAndIsNotRepeated) {
    auto device = std::make_shared<StallingDevice>();
    BoundedWriter writer(Over(device));
    device->Stall(true);
    EXPECT_EQ(writer.Write(kReport, 65, 20), BoundedWriter::kTimedOut);
    EXPECT_EQ(writer.Write(kReport, 65, 20), BoundedWriter::kTimedOut);  // still in flight
    device->Stall(false);
    EXPECT_EQ(writer.Write(kReport, 65, 1000), 65);  // the late write's result
    EXPECT_EQ(device->writes, 1);
    EXPECT_EQ(writer.Write(kOther, 65, 1000), 65);
    EXPECT_EQ(device->writes, 2);
}

TEST(BoundedWriter, AFailedLateWriteIsTriedAgainAndOtherBytesAreSent) {
    auto device = std::make_shared<StallingDevice>();
    BoundedWriter writer(Over(device));
    device->Stall(true);
    device->result = -1;
    EXPECT_EQ(writer.Write(kReport, 65, 20), BoundedWriter::kTimedOut);
    device->Stall(false);
    EXPECT_EQ(writer.Write(kReport, 65, 1000), -1);  // tried again, failed again
    EXPECT_EQ(device->writes, 2);

    device->result = 0;
    device->Stall(true);
    EXPECT_EQ(writer.Write(kReport, 65, 20), BoundedWriter::kTimedOut);
    device->Stall(false);
    EXPECT_EQ(writer.Write(kOther, 65, 1000), 65);  // new bytes are always sent
    EXPECT_EQ(device->writes, 4);
}

// The device is not closed under a write in flight: the thread holds it.
TEST(BoundedWriter, TheDeviceOutlivesAWriteInFlight) {
    std::atomic<bool> closed{false};
    auto device = std::make_shared<StallingDevice>();
    device->closed = &closed;
    StallingDevice* raw = device.get();
    {
        BoundedWriter writer(Over(device));
        device.reset();
        raw->Stall(true);
        EXPECT_EQ(writer.Write(kReport, 65, 20), BoundedWriter::kTimedOut);
    }
    EXPECT_FALSE(closed);
    raw->Stall(false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!closed && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(closed);
}

// The writer's thread started only when the test says: a write the caller
// gave up on may still wait for the thread to take it.
class LateThread {
public:
    BoundedWriter::ThreadStarter Starter() {
        return [this](std::function<void()> loop) { loop_ = std::move(loop); };
    }
    void Start() { thread_ = std::thread(std::move(loop_)); }
    ~LateThread() {
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::function<void()> loop_;
    std::thread thread_;
};

// The caller stopped waiting before the thread took the write: the write is
// still made once, its result is not invented before it is, and the retry
// of the same report is not sent a second time.
TEST(BoundedWriter, AWriteAbandonedBeforeTheThreadTookItIsMadeOnce) {
    auto device = std::make_shared<StallingDevice>();
    LateThread late;
    {
        BoundedWriter writer(Over(device), late.Starter());
        EXPECT_EQ(writer.Write(kReport, 65, 10), BoundedWriter::kTimedOut);
        EXPECT_EQ(writer.Write(kReport, 65, 10), BoundedWriter::kTimedOut) << "not taken, not written yet";
        EXPECT_EQ(device->writes, 0);
        late.Start();
        EXPECT_EQ(writer.Write(kReport, 65, 1000), 65);
        EXPECT_EQ(device->writes, 1);
        EXPECT_EQ(writer.Write(kOther, 65, 1000), 65);
        EXPECT_EQ(device->writes, 2);
    }
}

// Destroyed with a write queued that no thread has taken: the thread ends
// without making it, and lets the device go.
TEST(BoundedWriter, DestroyedWithAWriteQueuedTheThreadEndsWithoutIt) {
    std::atomic<bool> closed{false};
    std::atomic<int> made{0};
    auto device = std::make_shared<StallingDevice>();
    device->closed = &closed;
    LateThread late;
    {
        BoundedWriter writer(
            [device, &made](const uint8_t*, size_t size) {
                ++made;
                return device->Write(size);
            },
            late.Starter());
        device.reset();
        EXPECT_EQ(writer.Write(kReport, 65, 10), BoundedWriter::kTimedOut);
    }
    EXPECT_FALSE(closed) << "the thread still holds the device";
    late.Start();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!closed && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(closed);
    EXPECT_EQ(made, 0) << "nobody waits for that write any more";
}

}  // namespace
