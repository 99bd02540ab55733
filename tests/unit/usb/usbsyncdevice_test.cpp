/*
 * Checks USBSyncDevice, which turns a subclass's blocking ReadFor and WriteFor into start, wait
 * and result calls. The blocking call is made inside a wait, with a limit taken from that wait,
 * and its outcome is held until ReadResult or WriteResult collects it. ScriptedDevice logs each
 * limit it is called with and answers from queued values, so the tests see when the device is
 * touched and with which limit.
 */
#include <gtest/gtest.h>

#include "connect/usb/usbsyncdevice.h"

using namespace Connection;

namespace {

// A blocking device that records the limits it is called with and answers
// from a script.
class ScriptedDevice : public USBSyncDevice {
public:
    // The limits of each ReadFor and WriteFor call in order; the answers are used front first, one
    // per call.
    std::vector<unsigned> readLimits, writeLimits;
    std::vector<int> readAnswers, writeAnswers;

    int GetStringDescriptor(uint8_t, uint16_t, uint8_t*, size_t, size_t*) override { return kUSBErrorIO; }
    bool FlushIn() override { return true; }

protected:
    int ReadFor(uint8_t* target, size_t size, unsigned timeoutMs) override {
        readLimits.push_back(timeoutMs);
        // A positive answer fills that many bytes with 'r', capped at the buffer size, and 0 means
        // nothing arrived in time.
        const int n = Next(readAnswers);
        for (int i = 0; i < n && static_cast<size_t>(i) < size; ++i)
            target[i] = 'r';
        return n;
    }
    int WriteFor(const uint8_t*, size_t, unsigned timeoutMs) override {
        writeLimits.push_back(timeoutMs);
        return Next(writeAnswers);
    }

private:
    // Takes and removes the first scripted answer, so each device call needs one queued.
    static int Next(std::vector<int>& answers) {
        const int n = answers.front();
        answers.erase(answers.begin());
        return n;
    }
};

TEST(USBSyncDevice, ReadIsCarriedOutWhileWaitedForAndCompletesOnce) {
    ScriptedDevice d;
    uint8_t buffer[65] = {};
    size_t n = 0;
    d.readAnswers = {0, 65};
    EXPECT_EQ(d.StartRead(buffer, sizeof(buffer)), kUSBPending);
    // Even a zero wait calls ReadFor, with limit 0, and its answer 0 leaves the read pending.
    EXPECT_EQ(d.WaitRead(0), USBWait::TimedOut);
    EXPECT_EQ(d.ReadResult(&n), kUSBPending);
    EXPECT_EQ(d.WaitRead(10), USBWait::Completed);
    EXPECT_EQ(d.WaitRead(10), USBWait::Completed);  // stays complete until collected
    EXPECT_EQ(d.ReadResult(&n), kUSBSuccess);
    EXPECT_EQ(n, 65u);
    EXPECT_EQ(buffer[64], 'r');
    EXPECT_EQ(d.readLimits, (std::vector<unsigned>{0, 10}));
    // The result was collected, so no read is queued and the wait times out.
    EXPECT_EQ(d.WaitRead(10), USBWait::TimedOut);  // nothing queued any more
}

TEST(USBSyncDevice, CancelledReadCompletesAsInterruptedWithoutTouchingTheDevice) {
    ScriptedDevice d;
    uint8_t buffer[8];
    size_t n = 0;
    d.StartRead(buffer, sizeof(buffer));
    d.CancelRead();
    EXPECT_EQ(d.WaitRead(1000), USBWait::Completed);
    EXPECT_EQ(d.ReadResult(&n), kUSBErrorInterrupted);
    // Cancelling before any wait ends the read as interrupted, and ReadFor was never called.
    EXPECT_TRUE(d.readLimits.empty());
}

TEST(USBSyncDevice, ShorterOfWaitAndTransferLimitBoundsAWrite) {
    struct Case {
        const char* what;
        int wait;
        unsigned transferLimit;
        unsigned limitUsed;
        USBWait outcome;
        int result;
    };
    // The write is called with the smaller of the wait and the transfer limit, where a wait of -1
    // or a transfer limit of 0 sets none. Against 100 ms the timeout only ends the wait and the
    // write stays pending; at 2000 it ends the transfer, which completes as kUSBErrorTimeout.
    const Case cases[] = {
        {"HID report: the 100 ms wait ends first", 100, 0, 100, USBWait::TimedOut, kUSBPending},
        {"bulk: the 2000 ms transfer limit ends it", -1, 2000, 2000, USBWait::Completed, kUSBErrorTimeout},
        {"wait longer than the transfer limit", 5000, 2000, 2000, USBWait::Completed, kUSBErrorTimeout},
    };
    for (const Case& k : cases) {
        ScriptedDevice d;
        d.writeAnswers = {kUSBErrorTimeout};
        const uint8_t data[3] = {1, 2, 3};
        size_t n = 0;
        d.StartWrite(data, sizeof(data), k.transferLimit);
        EXPECT_EQ(d.WaitWrite(k.wait), k.outcome) << k.what;
        EXPECT_EQ(d.writeLimits, std::vector<unsigned>{k.limitUsed}) << k.what;
        EXPECT_EQ(d.WriteResult(&n), k.result) << k.what;
    }
}

TEST(USBSyncDevice, AcceptedWriteReportsItsCount) {
    ScriptedDevice d;
    d.writeAnswers = {65};
    const uint8_t report[65] = {};
    size_t n = 0;
    d.StartWrite(report, sizeof(report), 0);
    EXPECT_EQ(d.WaitWrite(100), USBWait::Completed);
    EXPECT_EQ(d.WriteResult(&n), kUSBSuccess);
    EXPECT_EQ(n, 65u);
}

}  // namespace
