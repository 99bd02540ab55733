#include <windows.h>

#include <gtest/gtest.h>

#include "connect/usberror.h"
#include "connect/usbhidconn.h"
#include "connect/winusbconn.h"
#include "connect/usb/windows/usboverlapped.h"
#include "usbtestsupport.h"

// The Windows USB layer: SetupAPI enumeration against the system (no Vemo is
// attached here), and the overlapped requests over a port of the test's own,
// since Wine has no WinUSB to talk to.
namespace {

using namespace Connection;

TEST(WindowsUSB, EnumerationFindsNoVemoAndMissingPathsAreNotFound) {
    for (uint16_t pid : {0x0007, 0x0000})
        EXPECT_TRUE(USBHIDConn::Enumerate(0x3A71, pid).empty());
    EXPECT_TRUE(WinUSBConn::Enumerate(0x3A71, 0).empty());
    EXPECT_EQ(ThrownText<OpenError>([] { USBHIDConn c(wxString("\\\\?\\hid#vid_3a71&pid_0007#missing")); }),
              "USB Device not found");
    EXPECT_EQ(ThrownText<OpenError>([] { USBHIDConn c(0x3A71, 0x0007); }), "USB Device not found");
    EXPECT_EQ(ThrownText<OpenError>([] { WinUSBConn c(wxString("\\\\?\\usb#vid_3a71&pid_000b#missing")); }),
              "USB Device not found");
}

TEST(WindowsUSB, SystemErrorCodesBecomeBackendCodes) {
    struct Case {
        DWORD error;
        int code;
    };
    const Case cases[] = {
        {0, kUSBSuccess},          {997, kUSBPending},         {1167, kUSBErrorNoDevice}, {5, kUSBErrorAccess},
        {2, kUSBErrorNotFound},    {121, kUSBErrorTimeout},    {995, kUSBErrorInterrupted}, {31, -31},
    };
    for (const Case& c : cases)
        EXPECT_EQ(USBCodeFromWindowsError(c.error), c.code) << c.error;
}

// A port whose requests the test completes: BeginX queues (or fails with
// the given error); Complete signals the request's event as the system would.
struct FakePort : OverlappedPort {
    struct Shared {
        DWORD beginError = ERROR_IO_PENDING;
        DWORD resultError = 0;
        DWORD transferred = 0;
        OVERLAPPED* pending = nullptr;
        std::vector<std::string> calls;
    };
    explicit FakePort(Shared* s) : s_(s) {}
    BOOL Begin(const char* what, OVERLAPPED* request) {
        s_->calls.push_back(what);
        s_->pending = request;
        SetLastError(s_->beginError);
        return FALSE;
    }
    BOOL BeginRead(uint8_t*, DWORD, OVERLAPPED* r) override { return Begin("read", r); }
    BOOL BeginWrite(const uint8_t*, DWORD, DWORD, OVERLAPPED* r) override { return Begin("write", r); }
    BOOL Result(OVERLAPPED* r, DWORD* n) override {
        if (WaitForSingleObject(r->hEvent, 0) != WAIT_OBJECT_0) {
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        *n = s_->transferred;
        SetLastError(s_->resultError);
        return s_->resultError == 0;
    }
    void Cancel(OVERLAPPED* r) override {
        s_->calls.push_back("cancel");
        s_->resultError = ERROR_OPERATION_ABORTED;
        SetEvent(r->hEvent);
    }
    int GetStringDescriptor(uint8_t, uint16_t, uint8_t*, size_t, size_t*) override { return kUSBErrorIO; }
    bool FlushIn() override { return true; }
    Shared* s_;
};

void Complete(FakePort::Shared& s, DWORD bytes, DWORD error = 0) {
    s.transferred = bytes;
    s.resultError = error;
    SetEvent(s.pending->hEvent);
}

TEST(WindowsOverlappedDevice, QueuedReadCompletesWithItsBytes) {
    FakePort::Shared s;
    OverlappedUSBDevice device(std::make_unique<FakePort>(&s));
    uint8_t report[65];
    EXPECT_EQ(device.StartRead(report, sizeof report), kUSBPending);
    EXPECT_EQ(device.WaitRead(10), USBWait::TimedOut);
    size_t n = 99;
    EXPECT_EQ(device.ReadResult(&n), kUSBPending);
    Complete(s, 65);
    EXPECT_EQ(device.WaitRead(10), USBWait::Completed);
    EXPECT_EQ(device.ReadResult(&n), kUSBSuccess);
    EXPECT_EQ(n, 65u);
}

TEST(WindowsOverlappedDevice, FailuresOfRequestsBecomeTheirCodes) {
    struct Case {
        DWORD error;
        int code;
    };
    for (const Case& c : {Case{1167, kUSBErrorNoDevice}, Case{121, kUSBErrorTimeout}, Case{31, -31}}) {
        FakePort::Shared s;
        OverlappedUSBDevice device(std::make_unique<FakePort>(&s));
        const uint8_t data[3] = {'a', 'b', 'c'};
        EXPECT_EQ(device.StartWrite(data, 3, 2000), kUSBPending);
        Complete(s, 0, c.error);
        size_t n = 0;
        EXPECT_EQ(device.WaitWrite(-1), USBWait::Completed);
        EXPECT_EQ(device.WriteResult(&n), c.code) << c.error;
    }
    FakePort::Shared gone;
    gone.beginError = ERROR_DEVICE_NOT_CONNECTED;
    OverlappedUSBDevice device(std::make_unique<FakePort>(&gone));
    uint8_t buffer[128];
    EXPECT_EQ(device.StartRead(buffer, sizeof buffer), kUSBErrorNoDevice);
}

TEST(WindowsOverlappedDevice, CancelledReadEndsInterruptedAndDestructorCancelsWhatIsQueued) {
    FakePort::Shared s;
    {
        OverlappedUSBDevice device(std::make_unique<FakePort>(&s));
        uint8_t buffer[128];
        ASSERT_EQ(device.StartRead(buffer, sizeof buffer), kUSBPending);
        device.CancelRead();
        size_t n = 0;
        EXPECT_EQ(device.WaitRead(100), USBWait::Completed);
        EXPECT_EQ(device.ReadResult(&n), kUSBErrorInterrupted);
        ASSERT_EQ(device.StartRead(buffer, sizeof buffer), kUSBPending);
    }
    EXPECT_EQ(s.calls, (std::vector<std::string>{"read", "cancel", "read", "cancel"}));
}

}  // namespace
