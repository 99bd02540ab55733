#include <cstdlib>
#include <gtest/gtest.h>

#include "connect/usbhidconn.h"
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

}  // namespace
