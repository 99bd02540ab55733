/*
 * Checks the Windows USB layer in three ways. First, enumeration against the live system, where no
 * device with the tested ids is found and opening by path or by ids throws OpenError. Second, the
 * mapping of Windows error numbers to backend codes and error texts. Third, enumeration through a
 * USBSystemCalls table whose functions all read and write the global g_system; the
 * WindowsUSBEnumeration fixture resets g_system before each test and checks afterwards that every
 * device set opened was destroyed. The overlapped tests drive an OverlappedUSBDevice over a
 * FakePort whose Shared record the test completes by hand, with cancels optionally ended late on a
 * thread.
 */
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <cwchar>
#include <thread>

#include <gtest/gtest.h>

#include "connect/usb/windows/usberrorcodes.h"
#include "connect/usb/windows/usboverlapped.h"
#include "connect/usb/windows/usbsystemcalls.h"
#include "connect/usberror.h"
#include "connect/usbhidconn.h"
#include "connect/winusbconn.h"
#include "usbtestsupport.h"

// The Windows USB layer: SetupAPI enumeration against the system (no Vemo is
// attached here) and against devices of the test's own through the system
// call seam, and the overlapped requests over a port of the test's own,
// since Wine has no WinUSB to talk to.
namespace {

using namespace Connection;

// A specific product id and product id 0 must both yield an empty list here, and a missing path
// and a missing vendor/product pair must throw the same not-found text.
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

// Error numbers from winerror.h.
TEST(WindowsUSB, SystemErrorCodesBecomeBackendCodes) {
    struct Case {
        DWORD error;
        int code;
    };
    // Several Windows numbers collapse onto one code, as the no-device and access rows show. A
    // number with no row is offset from kUSBErrorSystem instead of being used as it is: 1784
    // becomes kUSBErrorSystem - 1784.
    const Case cases[] = {
        {0, kUSBSuccess},
        {997, kUSBPending},
        {1167, kUSBErrorNoDevice},  // ERROR_DEVICE_NOT_CONNECTED
        {22, kUSBErrorNoDevice},    // ERROR_BAD_COMMAND, from a device going away
        {31, kUSBErrorNoDevice},    // ERROR_GEN_FAILURE, the same
        {433, kUSBErrorNoDevice},   // ERROR_NO_SUCH_DEVICE
        {5, kUSBErrorAccess},       // ERROR_ACCESS_DENIED
        {32, kUSBErrorAccess},      // ERROR_SHARING_VIOLATION: another program holds it
        {2, kUSBErrorNotFound},
        {3, kUSBErrorNotFound},
        {170, kUSBErrorBusy},
        {121, kUSBErrorTimeout},  // ERROR_SEM_TIMEOUT, a pipe's transfer time-out
        {995, kUSBErrorInterrupted},
        {1117, kUSBErrorIO},
        {1784, kUSBErrorSystem - 1784},  // ERROR_INVALID_USER_BUFFER: no row
        {7, kUSBErrorSystem - 7},        // would read as a time-out if negated
    };
    // Streaming the Windows number makes a failing row name itself in the test output.
    for (const Case& c : cases)
        EXPECT_EQ(USBCodeFromWindowsError(c.error), c.code) << c.error;
}

TEST(WindowsUSB, ErrorTextsShowTheSystemsNumbers) {
    struct Case {
        DWORD error;
        std::string text;
    };
    // The texts are expected to show the Windows number even for codes that several numbers share,
    // such as access and time-out. Every no-device number reads as a disconnect, with no number.
    const Case cases[] = {
        {121, "USB IO error, error code 121"},  {1784, "USB IO error, error code 1784"},
        {7, "USB IO error, error code 7"},      {5, "USB IO error, error code 5"},
        {995, "USB IO error, error code 995"},  {1167, "USB device disconnected"},
        {31, "USB device disconnected"},        {433, "USB device disconnected"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThrownText<Exception>([&] { ThrowOnUSBError(USBCodeFromWindowsError(c.error), false); }), c.text)
            << c.error;
}

// ---- the SetupAPI enumeration over devices of the test's own ----

struct FakeInterface {
    std::wstring path;
    std::wstring hardwareId;  // a multi-string's first entry
    // FakeHidAttributes gives these ids back for a handle opened on this path; the bulk listing
    // does not show them in its output.
    USHORT vendorId;
    USHORT productId;
    bool enumFails = false;    // the system cannot give this index
    bool detailFails = false;  // nor this interface's path
};

// The single state every Fake function reads and writes; a fresh instance per test comes from the
// fixture's SetUp.
struct FakeSystem {
    std::vector<FakeInterface> interfaces;
    // Makes FakeClassDevs fail, as when the system gives no device set at all.
    bool noSet = false;
    // Sets created minus sets destroyed; TearDown expects 0.
    int setsOpen = 0;
    DWORD openError = 0;  // CreateFileW fails with this when set
    // Entries are only appended, never removed, so a handle value that comes back after a close is
    // matched by searching from the end.
    std::vector<std::pair<HANDLE, size_t>> opened;  // handle, interface index
} g_system;

// A nonzero value used only as the set's identity, which FakeEnumInterfaces and FakeDestroy
// compare against.
const HDEVINFO kFakeSet = reinterpret_cast<HDEVINFO>(0x5E7);

// Fails the way the real call does, with INVALID_HANDLE_VALUE and a last error; otherwise it
// counts the set as open.
HDEVINFO WINAPI FakeClassDevs(const GUID*, PCWSTR, HWND, DWORD) {
    if (g_system.noSet) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    ++g_system.setsOpen;
    return kFakeSet;
}

// Indices past the list end with ERROR_NO_MORE_ITEMS. An interface marked enumFails gives another
// error at its index, so a caller that keeps going past it still reaches the later ones. The index
// travels to the later calls in the Reserved field.
BOOL WINAPI FakeEnumInterfaces(HDEVINFO set, PSP_DEVINFO_DATA, const GUID*, DWORD index,
                               PSP_DEVICE_INTERFACE_DATA data) {
    if (set != kFakeSet || index >= g_system.interfaces.size()) {
        SetLastError(ERROR_NO_MORE_ITEMS);
        return FALSE;
    }
    if (g_system.interfaces[index].enumFails) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    data->Reserved = index;
    return TRUE;
}

// Serves the two-step size query: with no buffer or a short one it reports the size and
// ERROR_INSUFFICIENT_BUFFER. The size is the structure up to DevicePath plus the path and its
// terminator, so a 10-character path needs offsetof(..., DevicePath) + 22 bytes. detailFails fails
// every call, even one with room. Success copies the index into the device data for FakeProperty.
BOOL WINAPI FakeDetail(HDEVINFO, PSP_DEVICE_INTERFACE_DATA data, PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD size,
                       PDWORD required, PSP_DEVINFO_DATA device) {
    const FakeInterface& i = g_system.interfaces[data->Reserved];
    const DWORD needed = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath) +
                         static_cast<DWORD>((i.path.size() + 1) * sizeof(wchar_t));
    if (required)
        *required = needed;
    if (!detail || size < needed || i.detailFails) {
        SetLastError(i.detailFails ? ERROR_INVALID_DATA : ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    wcscpy(detail->DevicePath, i.path.c_str());
    if (device)
        device->Reserved = data->Reserved;
    return TRUE;
}

BOOL WINAPI FakeProperty(HDEVINFO, PSP_DEVINFO_DATA device, DWORD property, PDWORD, PBYTE buffer, DWORD size,
                         PDWORD required) {
    const FakeInterface& i = g_system.interfaces[device->Reserved];
    // The id as a multi-string: its characters, its terminator and the list's closing terminator,
    // hence size + 2. An empty id still needs 4 bytes.
    const DWORD needed = static_cast<DWORD>((i.hardwareId.size() + 2) * sizeof(wchar_t));
    // Only the hardware id property is answered; any other fails.
    if (property != SPDRP_HARDWAREID) {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    if (required)
        *required = needed;
    if (!buffer || size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Zeroing the whole buffer first supplies both terminators, since only the characters are
    // copied.
    std::memset(buffer, 0, needed);
    std::memcpy(buffer, i.hardwareId.c_str(), i.hardwareId.size() * sizeof(wchar_t));
    return TRUE;
}

// Only the test's own set lowers the count, so destroying some other handle cannot hide a set left
// open.
BOOL WINAPI FakeDestroy(HDEVINFO set) {
    if (set == kFakeSet)
        --g_system.setsOpen;
    return TRUE;
}

// A real handle (an event) that CloseHandle takes, tied to its interface.
HANDLE WINAPI FakeCreateFile(LPCWSTR path, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
    // Only listed paths open, and openError applies only to them; an unlisted path still fails
    // with ERROR_FILE_NOT_FOUND.
    for (size_t n = 0; n < g_system.interfaces.size(); ++n) {
        if (g_system.interfaces[n].path != path)
            continue;
        if (g_system.openError) {
            SetLastError(g_system.openError);
            return INVALID_HANDLE_VALUE;
        }
        // An unnamed manual-reset event gives a handle that CloseHandle accepts. It is recorded
        // with its interface index for FakeHidAttributes.
        const HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        g_system.opened.push_back({h, n});
        return h;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
}

// The latest open with that handle: a closed handle's value comes back.
BOOLEAN __stdcall FakeHidAttributes(HANDLE h, PHIDD_ATTRIBUTES attributes) {
    for (auto it = g_system.opened.rbegin(); it != g_system.opened.rend(); ++it)
        if (const auto& [handle, n] = *it; handle == h) {
            attributes->VendorID = g_system.interfaces[n].vendorId;
            attributes->ProductID = g_system.interfaces[n].productId;
            return TRUE;
        }
    // FALSE for a handle that no open produced.
    return FALSE;
}

// Fills the system call table with the functions above; any member not set here keeps the value
// USBSystemCalls gives it by default.
USBSystemCalls FakeCalls() {
    USBSystemCalls calls;
    calls.getClassDevs = &FakeClassDevs;
    calls.enumInterfaces = &FakeEnumInterfaces;
    calls.interfaceDetail = &FakeDetail;
    calls.registryProperty = &FakeProperty;
    calls.destroyList = &FakeDestroy;
    calls.createFile = &FakeCreateFile;
    calls.hidAttributes = &FakeHidAttributes;
    return calls;
}

class WindowsUSBEnumeration : public ::testing::Test {
protected:
    // The Fake functions all read one global, so each test starts from an empty FakeSystem.
    void SetUp() override { g_system = FakeSystem(); }
    // Every successful getClassDevs must be matched by a destroyList, whatever path the test took,
    // throwing ones included.
    void TearDown() override { EXPECT_EQ(g_system.setsOpen, 0) << "a device set was not destroyed"; }
};

const wchar_t* const kBootloaderPath = L"\\\\?\\hid#vid_3a71&pid_0007#7&2a1b&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
const wchar_t* const kOtherLoaderPath = L"\\\\?\\hid#vid_04d8&pid_e3a9#7&99&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";

// "vvvv:pppp path" per entry, one a line, for comparing lists.
std::string Listed(const std::vector<USBListEntry>& devices) {
    // %04x pads each id to four lower-case hex digits, so product 0x0007 prints as 0007.
    std::string text;
    for (const USBListEntry& d : devices)
        text += wxString::Format("%04x:%04x %s\n", d.vendorId, d.productId, d.path).utf8_string();
    return text;
}

TEST_F(WindowsUSBEnumeration, HidListsEveryInterfaceTheSystemGivesWithItsAttributes) {
    // The two middle interfaces fail at enumeration and at the path query. The listing is expected
    // to skip both and go on, giving only the first and the last, with ids from the attributes of
    // the opened handle.
    g_system.interfaces = {
        {kBootloaderPath, L"", 0x3A71, 0x0007},
        {L"\\\\?\\hid#broken-index", L"", 0x3A71, 0x0007, true},
        {L"\\\\?\\hid#broken-detail", L"", 0x3A71, 0x0007, false, true},
        {kOtherLoaderPath, L"", 0x04D8, 0xE3A9},
    };
    const auto backend = CreateWindowsUSBBackend(USBKind::HID, FakeCalls());
    std::vector<USBListEntry> devices;
    // ASSERT rather than EXPECT, since the list is compared right after.
    ASSERT_EQ(backend->List(&devices), kUSBSuccess);
    EXPECT_EQ(Listed(devices),
              "3a71:0007 \\\\?\\hid#vid_3a71&pid_0007#7&2a1b&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}\n"
              "04d8:e3a9 \\\\?\\hid#vid_04d8&pid_e3a9#7&99&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}\n");

    // The connection's search finds the second one by its ids and opens it;
    // its strings cannot be read from the stand-in handle.
    const std::vector<USBDeviceInfo> found = USBHIDConn::Enumerate(0x04D8, 0xE3A9, *backend);
    // Of the two listed devices, only the last one matches these ids.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].devicePath, wxString(kOtherLoaderPath));
    EXPECT_EQ(found[0].productName, "n.a.");
}

TEST_F(WindowsUSBEnumeration, WinUsbTakesTheIdsFromTheHardwareId) {
    // The first device's ids come from the VID_ and PID_ parts of its hardware id. The second
    // device has an empty hardware id, yet its ids still come out, and they match its path. Both
    // paths are expected in lower case, and the 0, 0 attribute ids appear nowhere.
    g_system.interfaces = {
        {L"\\\\?\\USB#VID_3A71&PID_000B#SN0042#{a5dcbf10-6530-11d2-901f-00c04fb951ed}",
         L"USB\\VID_3A71&PID_000B&REV_0102", 0, 0},
        {L"\\\\?\\usb#vid_046d&pid_c52b#5&1&0&3#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", L"", 0, 0},
    };
    const auto backend = CreateWindowsUSBBackend(USBKind::Bulk, FakeCalls());
    std::vector<USBListEntry> devices;
    ASSERT_EQ(backend->List(&devices), kUSBSuccess);
    EXPECT_EQ(Listed(devices),
              "3a71:000b \\\\?\\usb#vid_3a71&pid_000b#sn0042#{a5dcbf10-6530-11d2-901f-00c04fb951ed}\n"
              "046d:c52b \\\\?\\usb#vid_046d&pid_c52b#5&1&0&3#{a5dcbf10-6530-11d2-901f-00c04fb951ed}\n");
}

// A failing getClassDevs must throw OpenError from both searches, each with its own text, rather
// than give an empty list. No set was opened, so TearDown's count stays 0.
TEST_F(WindowsUSBEnumeration, NoDeviceSetIsAnOpenError) {
    g_system.noSet = true;
    const auto hid = CreateWindowsUSBBackend(USBKind::HID, FakeCalls());
    const auto bulk = CreateWindowsUSBBackend(USBKind::Bulk, FakeCalls());
    EXPECT_EQ(ThrownText<OpenError>([&] { USBHIDConn::Enumerate(0x3A71, 0, *hid); }), "Error opening USB connection");
    EXPECT_EQ(ThrownText<OpenError>([&] { WinUSBConn::Enumerate(0x3A71, 0, *bulk); }),
              "Error opening WinUSB connection");
}

TEST_F(WindowsUSBEnumeration, DeviceHeldByAnotherProgramIsRefusedAsAccessDenied) {
    g_system.interfaces = {{kBootloaderPath, L"", 0x3A71, 0x0007}};
    const auto hid = CreateWindowsUSBBackend(USBKind::HID, FakeCalls());
    const auto bulk = CreateWindowsUSBBackend(USBKind::Bulk, FakeCalls());
    struct Case {
        DWORD error;
        std::string hidText;
        std::string bulkText;
    };
    const std::string hidDenied =
        "USBHID device found, but access is denied.\n\nThe device might be in use by other applications.";
    const std::string bulkDenied =
        "USB Device found, but access is denied.\n\nThe device might be in use by other applications.";
    // A sharing violation and access denied both give the access-denied text. File not found gives
    // the same text as a device that is not there.
    const Case cases[] = {
        {ERROR_SHARING_VIOLATION, hidDenied, bulkDenied},
        {ERROR_ACCESS_DENIED, hidDenied, bulkDenied},
        {ERROR_FILE_NOT_FOUND, "USB Device not found", "USB Device not found"},
    };
    // The path is listed, so FakeCreateFile fails with exactly the openError of the row. The same
    // backends serve every row.
    for (const Case& c : cases) {
        g_system.openError = c.error;
        EXPECT_EQ(ThrownText<OpenError>([&] { USBHIDConn conn(wxString(kBootloaderPath), *hid); }), c.hidText)
            << c.error;
        EXPECT_EQ(ThrownText<OpenError>([&] { WinUSBConn conn(wxString(kBootloaderPath), *bulk); }), c.bulkText)
            << c.error;
    }
}

// ---- the overlapped requests ----

// A port whose requests the test completes, as the system would: BeginX
// queues (or fails with the given error), Complete signals the request's
// event. A cancel ends the request only cancelLatencyMs later, on another
// thread, as a driver may. The port notes a request begun while the last
// one of its kind was still the system's.
struct FakePort : OverlappedPort {
    // State shared between the port, which the device owns, and the test, which keeps it on its
    // stack so it outlives the device. The cancel tests expect begunWhileRunning to stay 0.
    struct Shared {
        // ERROR_IO_PENDING makes Begin a queued request; any other value makes it a failed start
        // with that error.
        DWORD beginError = ERROR_IO_PENDING;
        std::atomic<DWORD> resultError{0};
        std::atomic<DWORD> transferred{0};
        // The OVERLAPPED of the latest request, whose event Complete sets.
        OVERLAPPED* pending = nullptr;
        std::atomic<bool> running{false};  // the last request has not ended
        int begunWhileRunning = 0;
        // With 0, a cancelled request ends inside Cancel; otherwise it ends on the late thread
        // after this many milliseconds.
        int cancelLatencyMs = 0;
        // Set only when a cancel ends the request; each Begin clears it.
        std::atomic<bool> ended{false};
        std::vector<std::string> calls;
        std::thread late;
        // Joins a late thread still running, so it cannot touch Shared after it is gone, and so no
        // joinable std::thread is destroyed, which would terminate the program.
        ~Shared() {
            if (late.joinable())
                late.join();
        }
    };
    explicit FakePort(Shared* s) : s_(s) {}
    // Always returns FALSE, and the caller tells a queued request from a failed one by the last
    // error. running becomes true only for a queued request, so after a failed start there is
    // nothing to wait for.
    BOOL Begin(const char* what, OVERLAPPED* request) {
        s_->calls.push_back(what);
        if (s_->running)
            ++s_->begunWhileRunning;
        s_->pending = request;
        s_->ended = false;
        s_->running = s_->beginError == ERROR_IO_PENDING;
        SetLastError(s_->beginError);
        return FALSE;
    }
    BOOL BeginRead(uint8_t*, DWORD, OVERLAPPED* r) override { return Begin("read", r); }
    BOOL BeginWrite(const uint8_t*, DWORD, DWORD, OVERLAPPED* r) override { return Begin("write", r); }
    // With wait false it only polls the event, giving ERROR_IO_INCOMPLETE while the event is
    // unset. Once the event is set, it hands back the byte count and error stored by Complete or a
    // cancel, and succeeds only for error 0.
    BOOL Result(OVERLAPPED* r, DWORD* n, BOOL wait) override {
        if (WaitForSingleObject(r->hEvent, wait ? INFINITE : 0) != WAIT_OBJECT_0) {
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        *n = s_->transferred;
        SetLastError(s_->resultError);
        return s_->resultError == 0;
    }
    void Cancel(OVERLAPPED* r) override {
        s_->calls.push_back("cancel");
        // The lambda captures the Shared pointer and the request, not this, so ending the request
        // does not go through the port object.
        Shared* s = s_;
        auto end = [s, r] {
            s->resultError = ERROR_OPERATION_ABORTED;
            s->running = false;
            s->ended = true;
            SetEvent(r->hEvent);
        };
        if (s_->cancelLatencyMs == 0) {
            end();
            return;
        }
        // Only one late thread is kept: an earlier one is joined before the member is assigned,
        // because assigning to a joinable std::thread terminates the program.
        if (s_->late.joinable())
            s_->late.join();
        s_->late = std::thread([s, end] {
            std::this_thread::sleep_for(std::chrono::milliseconds(s->cancelLatencyMs));
            end();
        });
    }
    // Always an IO error, so no string descriptor is ever read through this port.
    int GetStringDescriptor(uint8_t, uint16_t, uint8_t*, size_t, size_t*) override { return kUSBErrorIO; }
    bool FlushIn() override { return true; }
    Shared* s_;
};

// Plays the system finishing the pending request: it stores the byte count and error, clears
// running and signals the event. It must follow a Begin, since it uses pending.
void Complete(FakePort::Shared& s, DWORD bytes, DWORD error = 0) {
    s.transferred = bytes;
    s.resultError = error;
    s.running = false;
    SetEvent(s.pending->hEvent);
}

// Before Complete, WaitRead times out and ReadResult stays pending without touching n. After
// Complete(s, 65), the read completes and n becomes 65.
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
    // Each row gets a new Shared and device, and its request fails only through Result. Its code
    // is expected to match USBCodeFromWindowsError for the same number.
    for (const Case& c : {Case{1167, kUSBErrorNoDevice}, Case{121, kUSBErrorTimeout}, Case{1784, kUSBErrorSystem - 1784}}) {
        FakePort::Shared s;
        OverlappedUSBDevice device(std::make_unique<FakePort>(&s));
        const uint8_t data[3] = {'a', 'b', 'c'};
        EXPECT_EQ(device.StartWrite(data, 3, 2000), kUSBPending);
        Complete(s, 0, c.error);
        size_t n = 0;
        EXPECT_EQ(device.WaitWrite(1000), USBWait::Completed);
        EXPECT_EQ(device.WriteResult(&n), c.code) << c.error;
    }
    FakePort::Shared gone;
    // A begin error other than ERROR_IO_PENDING makes the start fail at once with the mapped code.
    gone.beginError = ERROR_DEVICE_NOT_CONNECTED;
    OverlappedUSBDevice device(std::make_unique<FakePort>(&gone));
    uint8_t buffer[128];
    EXPECT_EQ(device.StartRead(buffer, sizeof buffer), kUSBErrorNoDevice);
}

TEST(WindowsOverlappedDevice, CancelledReadEndsInterruptedAndDestructorCancelsWhatIsQueued) {
    // s is declared outside the block so that it outlives the device, whose destructor must cancel
    // the second read; the fourth entry in s.calls shows that cancel.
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

// CancelIoEx does not wait: the driver ends the request when it is ready.
// Until then the OVERLAPPED is the system's, so no new request may start.
TEST(WindowsOverlappedDevice, CancelReturnsOnlyOnceTheRequestHasEnded) {
    FakePort::Shared s;
    // With a 200 ms delay, CancelWrite must block until the late thread ends the request. Only
    // then is ended true and the event already set for WaitWrite(0).
    s.cancelLatencyMs = 200;
    OverlappedUSBDevice device(std::make_unique<FakePort>(&s));
    const uint8_t report[65] = {};
    ASSERT_EQ(device.StartWrite(report, sizeof report, 0), kUSBPending);
    EXPECT_EQ(device.WaitWrite(10), USBWait::TimedOut);
    device.CancelWrite();
    EXPECT_TRUE(s.ended) << "the cancel returned while the request was still the system's";
    size_t n = 0;
    EXPECT_EQ(device.WaitWrite(0), USBWait::Completed);
    EXPECT_EQ(device.WriteResult(&n), kUSBErrorInterrupted);
    // The cancelled request has ended, so this start does not raise begunWhileRunning.
    ASSERT_EQ(device.StartWrite(report, sizeof report, 0), kUSBPending);
    EXPECT_EQ(s.begunWhileRunning, 0);
    Complete(s, 65);
    EXPECT_EQ(device.WaitWrite(100), USBWait::Completed);
    EXPECT_EQ(device.WriteResult(&n), kUSBSuccess);
    EXPECT_EQ(n, 65u);
}

TEST(WindowsOverlappedDevice, NoSecondRequestWhileOneRuns) {
    FakePort::Shared s;
    OverlappedUSBDevice device(std::make_unique<FakePort>(&s));
    uint8_t buffer[65];
    ASSERT_EQ(device.StartRead(buffer, sizeof buffer), kUSBPending);
    // The second start is refused before the port is called, so calls holds only one read.
    EXPECT_EQ(device.StartRead(buffer, sizeof buffer), kUSBErrorBusy);
    EXPECT_EQ(s.calls, std::vector<std::string>{"read"});
    Complete(s, 65);
    size_t n = 0;
    // No WaitRead is needed here: Complete has already set the event that ReadResult polls.
    EXPECT_EQ(device.ReadResult(&n), kUSBSuccess);
    EXPECT_EQ(device.StartRead(buffer, sizeof buffer), kUSBPending);
    EXPECT_EQ(s.begunWhileRunning, 0);
    Complete(s, 65);
}

// The HID connection's report that the device did not take within its
// 100 ms: the retry goes out only after the cancelled one has ended.
TEST(WindowsOverlappedDevice, RetryOfAnUntakenReportWaitsForTheCancelledOne) {
    FakePort::Shared s;
    // The delay is longer than the 100 ms wait, so each cancel must wait on the late thread.
    s.cancelLatencyMs = 300;
    OverlappedUSBDevice device(std::make_unique<FakePort>(&s));
    const uint8_t report[65] = {};
    // Each round starts, times out after 100 ms and cancels. The second start can only follow the
    // first cancel's 300 ms end, which CancelWrite waited for.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_EQ(device.StartWrite(report, sizeof report, 0), kUSBPending) << attempt;
        EXPECT_EQ(device.WaitWrite(100), USBWait::TimedOut);
        device.CancelWrite();
    }
    EXPECT_EQ(s.begunWhileRunning, 0);
}

// The destructor waits however long the driver takes (here longer than a
// second) before the buffers go.
TEST(WindowsOverlappedDevice, DestructorWaitsForTheCancelledRequestToEnd) {
    FakePort::Shared s;
    s.cancelLatencyMs = 1500;
    {
        // The block ends with the read still queued, so the destructor must cancel it and wait the
        // full 1500 ms.
        OverlappedUSBDevice device(std::make_unique<FakePort>(&s));
        uint8_t buffer[128];
        ASSERT_EQ(device.StartRead(buffer, sizeof buffer), kUSBPending);
    }
    EXPECT_TRUE(s.ended) << "the device went while its read was still the system's";
}

}  // namespace
