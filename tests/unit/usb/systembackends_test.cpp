#include <cstdlib>
#include <iterator>
#include <vector>
#include <gtest/gtest.h>

#include "connect/usbhidconn.h"
#include "connect/usb/linux/usblibusbbackend.h"
#include "connect/winusbconn.h"
#include "usbtestsupport.h"

// hidapi and libusb as far as a machine without the device allows: nothing
// of the device is found, and opening a path that is not there fails.
namespace {

using namespace Connection;

struct SystemBackends : testing::Test {
    void SetUp() override { unsetenv("VEMO_USB_SIM"); }
};

TEST_F(SystemBackends, HidapiFindsNoBootloaderAndOpensNoMissingPath) {
    for (uint16_t pid : {0x0007, 0x0000})
        for (const USBDeviceInfo& d : USBHIDConn::Enumerate(0x3A71, pid))
            ADD_FAILURE() << "unexpected HID device " << d.devicePath;  // a Vemo is not attached here
    EXPECT_TRUE(USBHIDConn::Enumerate(0x04D8, 0xE3A9).empty());
    EXPECT_EQ(ThrownText<OpenError>([] { USBHIDConn c(wxString("/dev/hidraw-vemo-missing")); }),
              "USB Device not found");
    EXPECT_EQ(ThrownText<OpenError>([] { USBHIDConn c(0x3A71, 0x0007); }), "USB Device not found");
}

TEST_F(SystemBackends, LibusbListsNothingOfTheVendorAndOpensNoMissingPath) {
    EXPECT_TRUE(WinUSBConn::Enumerate(0x3A71, 0).empty());
    EXPECT_EQ(ThrownText<OpenError>([] { WinUSBConn c(0x3A71, 0x000B); }), "USB Device not found");
    EXPECT_EQ(ThrownText<OpenError>([] { WinUSBConn c(wxString("usb:99-9.9:vid_3a71&pid_000b")); }),
              "USB Device not found");
}

// The libusb backend names a device by where it is plugged in and by its
// ids, the way the WinUSB enumeration reads a hardware ID.
TEST(LibusbDevicePath, BusPortChainAndLowerCaseIds) {
    struct Case {
        unsigned bus;
        std::vector<unsigned> ports;
        uint16_t vid, pid;
        const char* path;
    };
    const Case cases[] = {
        {1, {1, 4}, 0x3A71, 0x000B, "usb:1-1.4:vid_3a71&pid_000b"},
        {2, {3}, 0x04D8, 0xE3A9, "usb:2-3:vid_04d8&pid_e3a9"},  // on a port of the root hub
        {3, {1, 2, 3, 4, 5, 6, 7}, 0x3A71, 0x0007, "usb:3-1.2.3.4.5.6.7:vid_3a71&pid_0007"},  // seven hub tiers
        {12, {10, 2}, 0xABCD, 0x00EF, "usb:12-10.2:vid_abcd&pid_00ef"},  // decimal places, hex ids
    };
    std::vector<LibusbDeviceFacts> devices;
    for (const Case& c : cases) {
        devices.push_back({c.bus, c.ports, c.vid, c.pid});
        EXPECT_EQ(LibusbDevicePath(devices.back()).ToStdString(), c.path);
    }
    // The listing over the same devices: one entry each, in order.
    const std::vector<USBListEntry> entries = LibusbListEntries(devices);
    ASSERT_EQ(entries.size(), std::size(cases));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(cases[i].path);
        EXPECT_EQ(entries[i].path.ToStdString(), cases[i].path);
        EXPECT_EQ(entries[i].vendorId, cases[i].vid);
        EXPECT_EQ(entries[i].productId, cases[i].pid);
    }
}

}  // namespace
