// The hidraw device below the HID connection with hidapi's calls replaced:
// hidraw hands over a report's 64 data bytes without the report id and takes
// whole 65-byte reports, so an off-by-one in either length shows here
// without hardware.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "connect/usb/linux/usbhidapidevice.h"
#include "connect/usbhidconn.h"
#include "usbtestsupport.h"

using namespace Connection;

namespace {

const char* kHidrawPath = "/dev/hidraw-test";

// What hidraw would do: each read gives one report's data bytes, at most as
// many as asked for; every call is noted.
struct FakeHidraw {
    std::mutex lock;
    std::deque<std::vector<uint8_t>> reports;  // 64 data bytes each, no report id
    std::vector<size_t> readLengths;
    std::vector<std::vector<uint8_t>> written;
    int readResult = 0;  // a negative value fails every read
    wxString error = "Success";

    HidapiCalls Calls() {
        HidapiCalls calls;
        calls.read = [this](uint8_t* data, size_t length, int) {
            std::lock_guard<std::mutex> hold(lock);
            readLengths.push_back(length);
            if (readResult < 0)
                return readResult;
            if (reports.empty())
                return 0;
            const std::vector<uint8_t> report = reports.front();
            reports.pop_front();
            const size_t n = std::min(length, report.size());
            std::copy(report.begin(), report.begin() + static_cast<long>(n), data);
            return static_cast<int>(n);
        };
        calls.write = [this](const uint8_t* data, size_t size) {
            std::lock_guard<std::mutex> hold(lock);
            written.emplace_back(data, data + size);
            return static_cast<int>(size);
        };
        calls.error = [this] { return error; };
        calls.productString = [](wchar_t* text, size_t) {
            text[0] = L'\0';
            return 0;
        };
        calls.serialString = calls.productString;
        return calls;
    }
    // A report's 64 data bytes: the text, zeros after it.
    void Feed(const std::string& text) {
        std::vector<uint8_t> report(64, 0);
        std::copy(text.begin(), text.end(), report.begin());
        std::lock_guard<std::mutex> hold(lock);
        reports.push_back(report);
    }
};

class HidapiBackend : public USBBackend {
public:
    explicit HidapiBackend(FakeHidraw& hidraw) : hidraw_(hidraw) {}
    int List(std::vector<USBListEntry>* devices) override {
        devices->push_back(USBListEntry{0x3A71, 0x0007, kHidrawPath});
        return kUSBSuccess;
    }
    int Open(const wxString&, std::unique_ptr<USBDevice>* device) override {
        *device = std::make_unique<USBHidapiDevice>(hidraw_.Calls(), kHidrawPath);
        return kUSBSuccess;
    }

private:
    FakeHidraw& hidraw_;
};

TEST(HidapiDevice, ReadsAReportsSixtyFourBytesAsAWholeReport) {
    FakeHidraw hidraw;
    HidapiBackend backend(hidraw);
    USBHIDConn connection(kHidrawPath, backend);
    // A line of 64 characters fills one report to its last byte.
    const std::string full = "=CRC=" + std::string(58, '7') + "9";
    ASSERT_EQ(full.size(), 64u);
    hidraw.Feed(full);
    hidraw.Feed("\n=DEV=BOOTLOADER\n");
    char line[100];
    ASSERT_EQ(connection.Receive(line, 99, 1000), 64u);  // its line feed opens the next report
    EXPECT_EQ(std::string(line), full);
    ASSERT_EQ(connection.Receive(line, 99, 1000), 15u);
    EXPECT_STREQ(line, "=DEV=BOOTLOADER");
    std::lock_guard<std::mutex> hold(hidraw.lock);
    ASSERT_FALSE(hidraw.readLengths.empty());
    for (size_t length : hidraw.readLengths)
        EXPECT_EQ(length, 64u) << "hidraw gives the data bytes, without the report id";
}

TEST(HidapiDevice, WritesWholeReportsWithTheReportIdFirst) {
    FakeHidraw hidraw;
    HidapiBackend backend(hidraw);
    USBHIDConn connection(kHidrawPath, backend);
    const std::string command = "!PRG " + std::string(70, 'A') + "\n";  // two reports
    connection.Send(command.data(), command.size());
    std::lock_guard<std::mutex> hold(hidraw.lock);
    ASSERT_EQ(hidraw.written.size(), 2u);
    std::string carried;
    for (const std::vector<uint8_t>& report : hidraw.written) {
        ASSERT_EQ(report.size(), 65u);
        EXPECT_EQ(report[0], 0) << "report id 0";
        for (size_t i = 1; i < report.size() && report[i] != 0; ++i)
            carried += static_cast<char>(report[i]);
    }
    EXPECT_EQ(carried, command);
}

TEST(HidapiDevice, AReadFailureOfAVanishedDeviceIsADisconnect) {
    FakeHidraw hidraw;
    hidraw.readResult = -1;
    hidraw.error = "No such device";
    HidapiBackend backend(hidraw);
    USBHIDConn connection(kHidrawPath, backend);
    char line[100];
    EXPECT_EQ(ThrownText<Exception>([&] { connection.Receive(line, 99, 100); }), "USB device disconnected");
}

}  // namespace
