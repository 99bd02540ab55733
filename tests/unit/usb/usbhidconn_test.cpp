/*
 * Checks the HID connection against a fake backend. Each test opens a connection on a device
 * registered with FakeUSBBackend. Through the shared FakeUSBState it queues input reports or
 * scripts how writes end, then checks the bytes that came out and the call log the fake keeps. On
 * input, the text of each report up to its first zero byte becomes one byte stream, which Receive
 * splits into lines. On output, data goes out as 65-byte reports: a zero report id, then up to 64
 * data bytes padded with zeros. The tests also pin the error texts and the enumeration rules.
 */
#include <gtest/gtest.h>

#include "connect/usbhidconn.h"
#include "fakeusbbackend.h"
#include "usbtestsupport.h"

using namespace Connection;
using HID = Exposed<USBHIDConn>;

namespace {

const char* kPath = "/dev/hidraw7";

struct HIDFixture : testing::Test {
    FakeUSBBackend backend;
    // Every test in this fixture opens its connection on this one device, and dev is how the test
    // queues input, scripts write outcomes and reads the recorded calls.
    std::shared_ptr<FakeUSBState> dev = backend.Add(0x3A71, 0x0007, kPath);

    // Reads bytes until DoRead reports none; the bytes as text.
    static std::string Drain(HID& c) {
        std::string got;
        char b;
        while (c.DoRead(&b) == 1)
            got += b;
        return got;
    }
};

TEST_F(HIDFixture, ReportWithShortLineDeliversItsCharactersThenNothingUntilTheNextReport) {
    HID c(kPath, backend);
    dev->in.push_back(Report("abc"));
    EXPECT_EQ(Drain(c), "abc");
    char b;
    // The zeros after "abc" end that report's text, and with nothing queued the call returns 0
    // instead of blocking.
    EXPECT_EQ(c.DoRead(&b), 0);
    dev->in.push_back(Report("d"));
    EXPECT_EQ(c.DoRead(&b), 1);
    EXPECT_EQ(b, 'd');
}

TEST_F(HIDFixture, ReportWhoseFirstByteIsZeroDeliversNothing) {
    HID c(kPath, backend);
    std::vector<uint8_t> r = Report("");
    r[2] = 'x';  // data after the ending zero is not part of the stream
    dev->in.push_back(r);
    char b;
    EXPECT_EQ(c.DoRead(&b), 0);
    // The report was taken even though it delivered no byte, so the stray 'x' never shows up in a
    // later read.
    EXPECT_TRUE(dev->in.empty());
    EXPECT_EQ(c.DoRead(&b), 0);
}

TEST_F(HIDFixture, FullReportsFormOneStreamThatReceiveSplitsIntoLines) {
    HID c(kPath, backend);
    const std::string first(63, 'a');
    dev->in.push_back(Report(first + "b"));
    dev->in.push_back(Report("c\n=DEV=VEMO\n"));
    char line[200];
    // The 63 'a's and the 'b' fill all 64 data bytes with no zero, so the line runs on into the
    // next report: 64 + 1 for 'c' = 65 characters before the line feed.
    EXPECT_EQ(c.Receive(line, 199, 1000), 65u);
    EXPECT_EQ(std::string(line), first + "bc");
    EXPECT_EQ(c.Receive(line, 199, 1000), 9u);
    EXPECT_STREQ(line, "=DEV=VEMO");
}

TEST_F(HIDFixture, OneReadIsPendingFromOpeningAndEachEmptyCallWaitsTenMs) {
    HID c(kPath, backend);
    // Opening alone starts one read sized for a whole 65-byte report, before any DoRead.
    EXPECT_EQ(dev->calls, std::vector<std::string>{"StartRead 65"});
    char b;
    EXPECT_EQ(c.DoRead(&b), 0);
    EXPECT_EQ(c.DoRead(&b), 0);
    // Each empty DoRead waits 10 ms on the one pending read and returns 0, without starting a
    // second read.
    EXPECT_EQ(dev->Calls("WaitRead"), (std::vector<std::string>{"WaitRead 10", "WaitRead 10"}));
    dev->in.push_back(Report("z"));
    EXPECT_EQ(c.DoRead(&b), 1);
    // The next read is started as soon as a report has been taken.
    EXPECT_EQ(dev->Calls("StartRead").size(), 2u);
}

TEST_F(HIDFixture, ReportOfWrongSizeIsDroppedAndReadingGoesOn) {
    HID c(kPath, backend);
    dev->in.push_back(Bytes("short report"));
    dev->in.push_back(Report("ok"));
    char b;
    // The wrong-size report is discarded and this call yields nothing; the next report is read
    // normally.
    EXPECT_EQ(c.DoRead(&b), 0);
    EXPECT_EQ(Drain(c), "ok");
}

TEST_F(HIDFixture, WritingOneHundredThirtyBytesSendsThreePaddedReports) {
    HID c(kPath, backend);
    std::string data;
    for (int i = 0; i < 130; ++i)
        data += static_cast<char>('A' + i % 26);
    // 130 = 64 + 64 + 2, so three reports go out and the last carries 2 data bytes and 62 zeros;
    // the full count is returned.
    EXPECT_EQ(c.DoWrite(data.data(), data.size()), 130);
    ASSERT_EQ(dev->out.size(), 3u);
    const size_t sizes[] = {64, 64, 2};
    size_t offset = 0;
    for (size_t i = 0; i < 3; ++i) {
        // Byte 0 stays zero as the report id, the slice starts at byte 1, and zeros fill the rest.
        std::vector<uint8_t> expected(65, 0);
        std::copy(data.begin() + offset, data.begin() + offset + sizes[i], expected.begin() + 1);
        EXPECT_EQ(dev->out[i], expected) << "report " << i;
        offset += sizes[i];
    }
    // Each report is started with 65 bytes and a transfer limit of 0, then waited on for 100 ms.
    EXPECT_EQ(dev->Calls("StartWrite"), std::vector<std::string>(3, "StartWrite 65 0"));
    EXPECT_EQ(dev->Calls("WaitWrite"), std::vector<std::string>(3, "WaitWrite 100"));
}

TEST_F(HIDFixture, ReportNotTakenWithinHundredMsIsCancelledAndTheBytesSentSoFarReturned) {
    HID c(kPath, backend);
    // The first report is taken and the second refused, so of 100 bytes only the first 64 count as
    // sent.
    dev->writeModes = {FakeUSBState::WriteMode::Accept, FakeUSBState::WriteMode::Refuse};
    const std::string data(100, 'x');
    EXPECT_EQ(c.DoWrite(data.data(), data.size()), 64);
    EXPECT_EQ(dev->out.size(), 1u);
    // The cancelled request has ended, and its outcome was taken, before
    // DoWrite returns: the next write may reuse the request.
    const std::vector<std::string> tail(dev->calls.end() - 4, dev->calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"WaitWrite 100", "CancelWrite", "WaitWrite 1000", "WriteResult"}));
    // The request is free again: a zero-length write afterwards returns 0 instead of throwing.
    EXPECT_EQ(c.DoWrite("", 0), 0);
}

// The device took the report just as it was cancelled: it counts as sent,
// and the retry goes on with the bytes after it instead of sending it twice.
TEST_F(HIDFixture, ReportTakenAsItWasCancelledIsNotSentAgain) {
    HID c(kPath, backend);
    dev->writeModes = {FakeUSBState::WriteMode::Accept, FakeUSBState::WriteMode::TakenAtCancel};
    std::string data(64, 'a');
    data += std::string(36, 'b');
    // The second report completes as it is cancelled, so all 100 bytes count, and the following
    // Send puts only 'c' in a third report.
    EXPECT_EQ(c.DoWrite(data.data(), data.size()), 100);
    c.Send("c", 1);
    ASSERT_EQ(dev->out.size(), 3u);
    // Index 1 is a report's first data byte, so the second report holds the 'b's, not a repeat of
    // the 'a's.
    EXPECT_EQ(dev->out[1][1], 'b');
    EXPECT_EQ(dev->out[2][1], 'c');
}

TEST_F(HIDFixture, SendRetriesARefusedReportWithoutRepeatingTheTakenOnes) {
    HID c(kPath, backend);
    dev->writeModes = {FakeUSBState::WriteMode::Accept, FakeUSBState::WriteMode::Refuse};
    const std::string data(100, 'y');
    // Send retries after the refusal; the refused attempt is not in out, so out holds the first 64
    // bytes and then the remaining 36.
    c.Send(data.data(), data.size());
    ASSERT_EQ(dev->out.size(), 2u);
    // Data starts at index 1, so 36 'y's fill indices 1 to 36 and index 37 is padding.
    EXPECT_EQ(dev->out[1][36], 'y');
    EXPECT_EQ(dev->out[1][37], 0);
}

TEST_F(HIDFixture, FailuresOfTheDeviceBecomeTransportErrors) {
    struct Case {
        const char* what;
        int readError;
        bool waitFails;
        std::string text;
    };
    // A device lost during a read maps to the disconnect text, any other read error to the I/O
    // text, and a failed wait to the read error that names the path.
    const std::vector<Case> cases = {
        {"unplugged during a pending read", kUSBErrorNoDevice, false, "USB device disconnected"},
        {"other read error", kUSBErrorIO, false, kIOErrorText},
        {"the wait itself fails", 0, true, std::string("Connection read error on ") + kPath},
    };
    for (const Case& k : cases) {
        // Each case gets its own backend and device, so the error set for one case cannot reach
        // the next.
        FakeUSBBackend b;
        auto d = b.Add(0x3A71, 0x0007, kPath);
        HID c(kPath, b);
        d->readError = k.readError;
        d->readWaitFails = k.waitFails;
        char byte;
        EXPECT_EQ(ThrownText<Exception>([&] { c.DoRead(&byte); }), k.text) << k.what;
        // After a failed wait, the pending read is cancelled as the last device call.
        if (k.waitFails) {
            EXPECT_EQ(d->calls.back(), "CancelRead") << k.what;
        }
    }
}

TEST_F(HIDFixture, UnpluggedDeviceFailsEveryLaterReadAndWrite) {
    HID c(kPath, backend);
    dev->readError = kUSBErrorNoDevice;
    dev->writeModes = {FakeUSBState::WriteMode::Gone};
    char b;
    EXPECT_EQ(ThrownText<Exception>([&] { c.DoRead(&b); }), "USB device disconnected");
    // A second read gives the same disconnect text, and a write afterwards fails with it too.
    EXPECT_EQ(ThrownText<Exception>([&] { c.DoRead(&b); }), "USB device disconnected");
    EXPECT_EQ(ThrownText<Exception>([&] { c.DoWrite("x", 1); }), "USB device disconnected");
}

TEST_F(HIDFixture, FailedWriteWaitIsASendError) {
    HID c(kPath, backend);
    dev->writeModes = {FakeUSBState::WriteMode::WaitFails};
    EXPECT_EQ(ThrownText<Exception>([&] { c.DoWrite("x", 1); }), std::string("Connection send error on ") + kPath);
    // The write that could not be waited on is cancelled as the last call.
    EXPECT_EQ(dev->calls.back(), "CancelWrite");
}

TEST_F(HIDFixture, DiscardInputDropsTheRestOfTheReportAndReadsOnce) {
    HID c(kPath, backend);
    dev->in.push_back(Report("abc"));
    char b;
    ASSERT_EQ(c.DoRead(&b), 1);
    dev->in.push_back(Report("def"));
    c.DiscardInput();  // drops "bc"; its one read takes the 'd' and throws it away
    EXPECT_EQ(Drain(c), "ef");
}

TEST_F(HIDFixture, DestructorCancelsThePendingReadAndWaitsBeforeClosing) {
    { HID c(kPath, backend); }
    // Positions in the call log: the read is cancelled, then waited on for up to 1000 ms, and only
    // then is the device closed.
    const int cancel = dev->IndexOf("CancelRead");
    const int wait = dev->IndexOf("WaitRead 1000");
    const int close = dev->IndexOf("Close");
    ASSERT_GE(cancel, 0);
    EXPECT_LT(cancel, wait);
    EXPECT_LT(wait, close);
}

TEST_F(HIDFixture, OpeningFailuresGiveTheirTexts) {
    // Two more devices share the ids but fail to open: access denial gets its own text, while an
    // I/O error reads like a missing device.
    backend.Add(0x3A71, 0x0007, "/dev/hidraw8", kUSBErrorAccess);
    backend.Add(0x3A71, 0x0007, "/dev/hidraw9", kUSBErrorIO);
    const std::string denied =
        "USBHID device found, but access is denied.\n\nThe device might be in use by other applications.";
    EXPECT_EQ(ThrownText<OpenError>([&] { HID c("/dev/hidraw8", backend); }), denied);
    EXPECT_EQ(ThrownText<OpenError>([&] { HID c("/dev/hidraw9", backend); }), "USB Device not found");
    EXPECT_EQ(ThrownText<OpenError>([&] { HID c("/dev/missing", backend); }), "USB Device not found");
    // Ids that no registered device has also give the not-found text.
    EXPECT_EQ(ThrownText<OpenError>([&] { HID c(0x04D8, 0xE3A9, backend); }), "USB Device not found");
}

TEST_F(HIDFixture, OpenedByIdsItIsNamedByThePathItFound) {
    HID c(0x3A71, 0x0007, backend);
    // Opened by ids, the connection takes the path of the device it found as its name, the same
    // name it has when opened by that path.
    EXPECT_EQ(c.GetName(), kPath);
    HID byPath(kPath, backend);
    EXPECT_EQ(byPath.GetName(), kPath);
}

struct HIDEnumerate : testing::Test {
    FakeUSBBackend backend;
};

TEST_F(HIDEnumerate, ProductZeroGivesTheFirstDeviceOfTheVendorOnly) {
    backend.Add(0x1234, 0x0001, "/dev/hidraw0");
    backend.Add(0x3A71, 0x0007, "/dev/hidraw1");
    backend.Add(0x3A71, 0x0008, "/dev/hidraw2");
    // Product 0 matches any product of the vendor but yields only the first match in the order the
    // devices were added, so hidraw2 is left out.
    const auto any = USBHIDConn::Enumerate(0x3A71, 0, backend);
    ASSERT_EQ(any.size(), 1u);
    EXPECT_EQ(any[0].devicePath, "/dev/hidraw1");
    EXPECT_EQ(any[0].productId, 0x0007);
    const auto exact = USBHIDConn::Enumerate(0x3A71, 0x0008, backend);
    ASSERT_EQ(exact.size(), 1u);
    EXPECT_EQ(exact[0].devicePath, "/dev/hidraw2");
    EXPECT_TRUE(USBHIDConn::Enumerate(0x3A71, 0x0009, backend).empty());
}

TEST_F(HIDEnumerate, DeviceThatCannotBeOpenedIsNotListed) {
    // The first device refuses access, so it is skipped and only hidraw2 is listed.
    backend.Add(0x3A71, 0x0007, "/dev/hidraw1", kUSBErrorAccess);
    backend.Add(0x3A71, 0x0007, "/dev/hidraw2");
    const auto found = USBHIDConn::Enumerate(0x3A71, 0x0007, backend);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].devicePath, "/dev/hidraw2");
}

TEST_F(HIDEnumerate, StringsAreCutToSixteenCharactersOrNotAvailable) {
    auto d = backend.Add(0x04D8, 0xE3A9, "/dev/hidraw3");
    // The product string under key 2 is cut to its first 16 characters, trailing space included;
    // with no serial descriptor the serial reads "n.a.".
    d->descriptors[2] = Utf16Descriptor(u"Vemo Bootloader with a long name");
    const auto found = USBHIDConn::Enumerate(0x04D8, 0xE3A9, backend);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].productName, "Vemo Bootloader ");
    EXPECT_EQ(found[0].serialNumber, "n.a.");
    EXPECT_EQ(found[0].vendorId, 0x04D8);
}

TEST_F(HIDEnumerate, UnavailableDeviceListIsAnOpenError) {
    // A failing list call makes Enumerate throw an OpenError instead of returning an empty list.
    backend.listResult = kUSBErrorIO;
    EXPECT_EQ(ThrownText<OpenError>([&] { USBHIDConn::Enumerate(0x3A71, 0, backend); }),
              "Error opening USB connection");
}

TEST(ThrowOnUSBError, MapsBackendCodes) {
    struct Case {
        int code;
        bool pendingAllowed;
        std::string text;
    };
    // kUSBPending passes only when pending is allowed and otherwise throws like an error; success
    // never throws.
    const std::vector<Case> cases = {
        {kUSBSuccess, false, "<no exception>"},
        {kUSBPending, true, "<no exception>"},
        {kUSBPending, false, kPendingText},
        {kUSBErrorNoDevice, true, "USB device disconnected"},
        {kUSBErrorIO, true, kIOErrorText},
        {kUSBErrorTimeout, true, kTimeoutText},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ThrownText<Exception>([&] { ThrowOnUSBError(k.code, k.pendingAllowed); }), k.text)
            << "code " << k.code;
}

}  // namespace
