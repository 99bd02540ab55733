/*
 * Tests WinUSBConn against a fake backend that records every backend call as a string in the order
 * made. Each test adds devices with ids, a path and an optional open error. It then drives the
 * connection through DoRead, DoWrite, DiscardInput, a constructor or Enumerate. Finally it checks
 * the bytes delivered, the exception texts, or the recorded calls, whose numbers are buffer sizes
 * and timeouts in milliseconds. Transfer tests share one fixture device; the path, open and
 * enumeration tests each build their own backend.
 */
#include <gtest/gtest.h>
#include <stdexcept>

#include "connect/winusbconn.h"
#include "fakeusbbackend.h"
#include "usbtestsupport.h"

using namespace Connection;
using Bulk = Exposed<WinUSBConn>;

namespace {

// Path of the fixture's device, whose vid and pid markers match the ids 0x3A71 and 0x000B given to
// Add.
const char* kBulkDevicePath = "usb:1-2:vid_3a71&pid_000b";

// Every test built on this fixture starts with one device, held through dev so the test can queue
// input, set failures and inspect the recorded calls.
struct BulkFixture : testing::Test {
    FakeUSBBackend backend;
    std::shared_ptr<FakeUSBState> dev = backend.Add(0x3A71, 0x000B, kBulkDevicePath);

    // Reads byte by byte until DoRead returns anything but 1, so it stops at the first call that
    // has nothing to deliver.
    static std::string Drain(Bulk& c) {
        std::string got;
        char b;
        while (c.DoRead(&b) == 1)
            got += b;
        return got;
    }
};

TEST_F(BulkFixture, ZeroBytesInATransferAreSkipped) {
    Bulk c(0x3A71, 0x000B, backend);
    // The zero byte inside the transfer is dropped and only the three letters reach the caller.
    dev->in.push_back({'a', 'b', 0, 'c'});
    EXPECT_EQ(Drain(c), "abc");
    // A transfer of nothing but zeros yields no byte: both reads return 0, and the transfer is
    // still taken off the queue.
    dev->in.push_back({0, 0, 0, 0, 0});
    char b;
    EXPECT_EQ(c.DoRead(&b), 0);
    EXPECT_EQ(c.DoRead(&b), 0);
    EXPECT_TRUE(dev->in.empty());
}

// The buffer asked for is 128 bytes. A read started within a DoRead call is checked with a zero
// wait, while a read already pending from an earlier call is waited on for 10 ms each time.
TEST_F(BulkFixture, ReadStartedInTheCallIsCheckedAtOnceAPendingOneWaitsTenMs) {
    Bulk c(0x3A71, 0x000B, backend);
    dev->in.push_back(Bytes("xy"));
    char b;
    ASSERT_EQ(c.DoRead(&b), 1);
    ASSERT_EQ(c.DoRead(&b), 1);
    // Clearing the log here keeps only the calls made after "xy" has been delivered.
    dev->calls.clear();
    EXPECT_EQ(c.DoRead(&b), 0);  // the buffer is delivered: a new read, not yet complete
    EXPECT_EQ(c.DoRead(&b), 0);
    EXPECT_EQ(c.DoRead(&b), 0);
    EXPECT_EQ(dev->calls,
              (std::vector<std::string>{"StartRead 128", "WaitRead 0", "WaitRead 10", "WaitRead 10"}));
}

// The 300 bytes are not split; the transfer carries a 2000 ms endpoint limit and the wait allows
// 3000 ms.
TEST_F(BulkFixture, WritesGoOutAsOneTransferWithTheTwoSecondLimit) {
    Bulk c(0x3A71, 0x000B, backend);
    const std::string data(300, 'w');
    EXPECT_EQ(c.DoWrite(data.data(), data.size()), 300);
    ASSERT_EQ(dev->out.size(), 1u);
    EXPECT_EQ(dev->out[0], Bytes(data));
    EXPECT_EQ(dev->Calls("StartWrite"), std::vector<std::string>{"StartWrite 300 2000"});
    // The wait ends a second after the endpoint's own limit at the latest.
    EXPECT_EQ(dev->Calls("WaitWrite"), std::vector<std::string>{"WaitWrite 3000"});
}

TEST_F(BulkFixture, WriteFailuresBecomeTransportErrors) {
    Bulk c(0x3A71, 0x000B, backend);
    // The modes are used one per write, in order: the first write is refused and the second finds
    // the device gone.
    dev->writeModes = {FakeUSBState::WriteMode::Refuse, FakeUSBState::WriteMode::Gone};
    EXPECT_EQ(ThrownText<Exception>([&] { c.DoWrite("?DEV\n", 5); }), kTimeoutText);
    EXPECT_EQ(ThrownText<Exception>([&] { c.DoWrite("?DEV\n", 5); }), "USB device disconnected");
}

TEST_F(BulkFixture, ReadFailuresBecomeTransportErrors) {
    Bulk c(0x3A71, 0x000B, backend);
    char b;
    // A start failure with the no-device code gives the disconnect text; a failed wait gives the
    // read error with the device name and cancels the read.
    dev->readError = kUSBErrorNoDevice;
    EXPECT_EQ(ThrownText<Exception>([&] { c.DoRead(&b); }), "USB device disconnected");
    dev->readError = 0;
    dev->readWaitFails = true;
    EXPECT_EQ(ThrownText<Exception>([&] { c.DoRead(&b); }), "Connection read error on USB VID=3A71 PID=000B");
    EXPECT_EQ(dev->calls.back(), "CancelRead");
}

// After 'a' is read, the buffered "bc" is dropped and the flush is asked for once even though it
// fails. The one read inside DiscardInput then takes 'd', so only "ef" is left.
TEST_F(BulkFixture, DiscardInputDropsTheBufferFlushesAndReadsOnce) {
    Bulk c(0x3A71, 0x000B, backend);
    dev->in.push_back(Bytes("abc"));
    char b;
    ASSERT_EQ(c.DoRead(&b), 1);
    dev->in.push_back(Bytes("def"));
    dev->flushFails = true;  // only a debug message
    c.DiscardInput();
    EXPECT_EQ(dev->Calls("FlushIn").size(), 1u);
    EXPECT_EQ(Drain(c), "ef");
}

// The read started here stays pending, because nothing is queued.
TEST_F(BulkFixture, DestructorCancelsAPendingReadAndWaitsBeforeClosing) {
    {
        Bulk c(wxString(kBulkDevicePath), backend);
        char b;
        c.DoRead(&b);
    }
    // The expected order is cancel, then a wait of up to 1000 ms, and only then Close.
    const int cancel = dev->IndexOf("CancelRead");
    ASSERT_GE(cancel, 0);
    EXPECT_LT(cancel, dev->IndexOf("WaitRead 1000"));
    EXPECT_LT(dev->IndexOf("WaitRead 1000"), dev->IndexOf("Close"));
}

TEST_F(BulkFixture, WithoutPendingReadTheDestructorCancelsNothing) {
    { Bulk c(wxString(kBulkDevicePath), backend); }
    EXPECT_EQ(dev->IndexOf("CancelRead"), -1);
    EXPECT_GE(dev->IndexOf("Close"), 0);
}

// The ids are read from the path as hex after "vid_" and "pid_", up to the first non-hex
// character. An id too large for 16 bits shows as 0000, and missing markers give zeros.
TEST(WinUSBPath, NameComesFromTheIdsInThePath) {
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"usb:1-1:vid_1234&pid_00ab", "USB VID=1234 PID=00AB"},
        {"usb:3-1.4.2:vid_3a71&pid_000b", "USB VID=3A71 PID=000B"},
        {"usb:1-1:vid_3A71&pid_0007", "USB VID=3A71 PID=0007"},
        {"usb:1-1:no ids", "USB VID=0000 PID=0000"},
        {"usb:1-1:vid_10000&pid_0000", "USB VID=0000 PID=0000"},
        {"usb:1-1:vid_12g4&pid_1", "USB VID=0012 PID=0001"},
    };
    for (const Case& k : cases) {
        // A fresh backend each time; the device is added with ids 0 and is found by its path
        // alone.
        FakeUSBBackend backend;
        backend.Add(0, 0, k.path);
        WinUSBConn c(wxString(k.path), backend);
        EXPECT_EQ(c.GetName(), k.name) << k.path;
    }
}

// An empty or non-hex marker and a value too large for stoul come out as the standard library's
// own exceptions, not as OpenError.
TEST(WinUSBPath, MarkerWithoutDigitsOrWithOverflowFailsTheConversion) {
    FakeUSBBackend backend;
    auto open = [&](const char* path) { return [&backend, path] { WinUSBConn c(wxString(path), backend); }; };
    try {
        open("usb:1-1:vid_&pid_0001")();
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid stoul argument");
    }
    try {
        open("usb:1-1:vid_3a71&pid_x")();
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid stoul argument");
    }
    try {
        open("usb:1-1:vid_100000000&pid_0001")();
        ADD_FAILURE() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "stoul argument out of range");
    }
}

TEST(WinUSBOpen, FailuresGiveTheirTexts) {
    FakeUSBBackend backend;
    // An access error while opening gives the hint about other applications; an I/O error reads as
    // not found.
    backend.Add(0x3A71, 0x000B, "usb:1-1:vid_3a71&pid_000b", kUSBErrorAccess);
    backend.Add(0x3A71, 0x000C, "usb:1-2:vid_3a71&pid_000c", kUSBErrorIO);
    EXPECT_EQ(ThrownText<OpenError>([&] { WinUSBConn c(wxString("usb:1-1:vid_3a71&pid_000b"), backend); }),
              "USB Device found, but access is denied.\n\nThe device might be in use by other applications.");
    EXPECT_EQ(ThrownText<OpenError>([&] { WinUSBConn c(wxString("usb:1-2:vid_3a71&pid_000c"), backend); }),
              "USB Device not found");
    // By ids: the device that cannot be opened is not even listed.
    EXPECT_EQ(ThrownText<OpenError>([&] { WinUSBConn c(0x3A71, 0x000C, backend); }), "USB Device not found");
    // A failed device listing makes Enumerate throw the generic open error.
    backend.listResult = kUSBErrorIO;
    EXPECT_EQ(ThrownText<OpenError>([&] { WinUSBConn::Enumerate(0x3A71, 0, backend); }),
              "Error opening WinUSB connection");
}

// Product id 0 matches every product of the vendor. The other vendor's device is skipped, and so
// is the device that cannot be opened. The results follow the order of addition.
TEST(WinUSBEnumerate, ProductZeroListsEveryDeviceOfTheVendorWithTheProductIdOfItsPath) {
    FakeUSBBackend backend;
    auto app = backend.Add(0x3A71, 0x000B, "usb:1-1:vid_3a71&pid_000b");
    // String descriptor 0 is the language list, 2 the product name and 3 the serial number, as the
    // expectations below show.
    app->descriptors[0] = {4, 3, 0x09, 0x04};
    app->descriptors[2] = Utf16Descriptor(u"Vemo");
    app->descriptors[3] = Utf16Descriptor(u"VM-000123");
    backend.Add(0x04D8, 0xE3A9, "usb:1-2:vid_04d8&pid_e3a9");
    backend.Add(0x3A71, 0x0042, "usb:1-3:vid_3a71&pid_0042");
    backend.Add(0x3A71, 0x0043, "usb:1-4:vid_3a71&pid_0043", kUSBErrorAccess);

    const auto all = WinUSBConn::Enumerate(0x3A71, 0, backend);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].productId, 0x000B);
    EXPECT_EQ(all[0].productName, "Vemo");
    EXPECT_EQ(all[0].serialNumber, "VM-000123");
    EXPECT_EQ(all[0].devicePath, "usb:1-1:vid_3a71&pid_000b");
    EXPECT_EQ(all[1].productId, 0x0042);
    EXPECT_EQ(all[1].vendorId, 0x3A71);
    EXPECT_EQ(all[1].productName, "");  // descriptors not readable: empty, not "n.a."

    const auto one = WinUSBConn::Enumerate(0x3A71, 0x0042, backend);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].devicePath, "usb:1-3:vid_3a71&pid_0042");
}

// English is used when offered, else the first language listed. An empty list or a failed request
// falls back to English.
TEST(WinUSBEnumerate, StringsAreAskedForInEnglishWhenOfferedElseInTheFirstLanguage) {
    struct Case {
        const char* what;
        std::vector<uint8_t> languages;  // descriptor 0; empty: the request fails
        uint16_t used;
    };
    const std::vector<Case> cases = {
        {"English among others", {6, 3, 0x07, 0x04, 0x09, 0x04}, 0x0409},
        {"German only", {4, 3, 0x07, 0x04}, 0x0407},
        {"empty language list", {2, 3}, 0x0409},
        {"no language list", {}, 0x0409},
    };
    for (const Case& k : cases) {
        FakeUSBBackend backend;
        auto d = backend.Add(0x3A71, 0x000B, kBulkDevicePath);
        if (!k.languages.empty())
            d->descriptors[0] = k.languages;
        d->descriptors[2] = Utf16Descriptor(u"Vemo");
        WinUSBConn::Enumerate(0x3A71, 0x000B, backend);
        // Two string requests are expected, both in the chosen language.
        EXPECT_EQ(d->stringLanguages, (std::vector<uint16_t>{k.used, k.used})) << k.what;
    }
}

}  // namespace
