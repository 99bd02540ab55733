/*
 * Tests the bulk (WinUSBConn) and HID (USBHIDConn) transports against the simulator's USB devices.
 * It covers enumeration, opening errors, identification, unplugging, a stalled write, the
 * bootloader's HID path, and CommSettings choosing a transport. The fixture starts the simulator
 * with kExtras and sets VEMO_USB_SIM to its socket for the test's life. Exchange sends one command
 * and returns the reply line. HexRecord builds the record text that "!PRG" lines carry.
 */
#include <chrono>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <thread>

#include "connect/commsettings.h"
#include "connect/usbhidconn.h"
#include "connect/winusbconn.h"
#include "simprocess.h"
#include "teskprotocol/teskprotocol.h"
#include "util/stopwatch.h"
#include "usbtestsupport.h"

// The USB transports against vemo-sim's USB tunnel: the same connection code
// that drives hidapi and libusb, over the simulator's devices.
namespace {

using namespace Connection;

// An Intel HEX record as "!PRG" takes it: "LLAAAATT<data>CC", no colon.
std::string HexRecord(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
    // Bytes go in the order count, address high, address low, type, data. The checksum is the
    // two's complement of their sum, so all bytes together sum to 0 mod 256. Example: type 4,
    // address 0, data 1D 00 gives the sum 0x23 and the checksum 0xDD, hence "020000041D00DD".
    std::vector<uint8_t> bytes{static_cast<uint8_t>(data.size()), static_cast<uint8_t>(address >> 8),
                               static_cast<uint8_t>(address & 0xFF), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    uint8_t sum = 0;
    for (uint8_t b : bytes)
        sum = static_cast<uint8_t>(sum + b);
    bytes.push_back(static_cast<uint8_t>(-sum));
    std::string text;
    for (uint8_t b : bytes)
        text += wxString::Format("%02X", b).ToStdString();
    return text;
}

// Adds a second bulk device and two HID devices, and sets the main device's serial. The
// enumeration tests read them back as bulk 0x0042 "EXTRA-B" and HID 0x0101 "H1" and 0x0102 "H2".
const std::vector<std::string> kExtras = {"--usb-extra", "B:3A71:0042:EXTRA-B", "--usb-extra", "H:3A71:0101:H1",
                                          "--usb-extra", "H:3A71:0102:H2", "--serial", "4711"};

struct UsbSim : testing::Test {
    explicit UsbSim(std::vector<std::string> args = kExtras) : sim(std::move(args)) {
        setenv("VEMO_USB_SIM", sim.UsbSocket().c_str(), 1);
    }
    ~UsbSim() override { unsetenv("VEMO_USB_SIM"); }

    // Sends the command and returns the reply line, waiting up to 2000 ms for at most 399 bytes.
    static std::string Exchange(Conn& c, const std::string& command) {
        c.Send(command.data(), command.size());
        char line[400];
        c.Receive(line, 399, 2000);
        return line;
    }

    SimProcess sim;
};

// With product 0, bulk enumeration lists both bulk devices of the vendor, main device first, and
// leaves out the HID ones. A product ID narrows the list to one device, and another vendor gives
// none.
TEST_F(UsbSim, BulkEnumerationListsEveryDeviceOfTheVendorWithItsStrings) {
    const auto all = WinUSBConn::Enumerate(0x3A71, 0);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].productId, 0x000B);
    EXPECT_EQ(all[0].productName, "Vemo");
    EXPECT_EQ(all[0].serialNumber, "4711");
    EXPECT_EQ(all[0].devicePath, "sim:1-1:vid_3a71&pid_000b");
    EXPECT_EQ(all[1].productId, 0x0042);
    EXPECT_EQ(all[1].productName, "Extra device");
    EXPECT_EQ(all[1].serialNumber, "EXTRA-B");
    EXPECT_EQ(WinUSBConn::Enumerate(0x3A71, 0x000B).size(), 1u);
    EXPECT_TRUE(WinUSBConn::Enumerate(0x04D8, 0).empty());
}

// Unlike bulk enumeration, HID enumeration with product 0 stops at the first match.
TEST_F(UsbSim, HidEnumerationWithProductZeroGivesTheFirstDeviceOnly) {
    const auto first = USBHIDConn::Enumerate(0x3A71, 0);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].productId, 0x0101);
    EXPECT_EQ(first[0].serialNumber, "H1");
    const auto second = USBHIDConn::Enumerate(0x3A71, 0x0102);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].serialNumber, "H2");
    // The application's bulk interface is not a HID device.
    EXPECT_TRUE(USBHIDConn::Enumerate(0x3A71, 0x000B).empty());
}

TEST_F(UsbSim, BulkConnectionIdentifiesTheDevice) {
    WinUSBConn c(0x3A71, 0x000B);
    EXPECT_EQ(c.GetName(), "USB VID=3A71 PID=000B");
    EXPECT_EQ(Exchange(c, "?DEV\n"), "=DEV=VEMO");
    DeviceInfo info;
    ASSERT_TRUE(TeskProtocol::GetDeviceInfo(c, info));
    EXPECT_EQ(info.type, "VEMO");
    EXPECT_EQ(info.serialNumber, 4711);
    EXPECT_EQ(info.version, 242);
    EXPECT_TRUE(TeskProtocol::CheckVersion(c));
}

// "sim:1-9" paths name no device. A device already held open by first cannot be opened a second
// time.
TEST_F(UsbSim, OpeningFailsForMissingPathsAndForADeviceInUse) {
    EXPECT_EQ(ThrownText<OpenError>([] { WinUSBConn c(wxString("sim:1-9:vid_3a71&pid_000b")); }),
              "USB Device not found");
    EXPECT_EQ(ThrownText<OpenError>([] { USBHIDConn c(wxString("sim:1-9:vid_3a71&pid_0007")); }),
              "USB Device not found");
    EXPECT_EQ(ThrownText<OpenError>([] { USBHIDConn c(wxString("sim:1-1:vid_3a71&pid_000b")); }),
              "USB Device not found");  // a bulk device does not open as HID
    WinUSBConn first(0x3A71, 0x000B);
    EXPECT_EQ(ThrownText<OpenError>([] { WinUSBConn c(wxString("sim:1-1:vid_3a71&pid_000b")); }),
              "USB Device found, but access is denied.\n\nThe device might be in use by other applications.");
}

TEST_F(UsbSim, UnplugDuringAPendingReadIsADisconnect) {
    WinUSBConn c(0x3A71, 0x000B);
    // The unplug comes 300 ms into a read that would wait 5000 ms. The read must end with a
    // disconnect well before that, and afterwards sends fail and the device no longer enumerates.
    auto unplug = std::async(std::launch::async, [this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return sim.Control("usb unplug");
    });
    const Stopwatch watch;
    char line[40];
    EXPECT_EQ(ThrownText<Exception>([&] { c.Receive(line, 39, 5000); }), "USB device disconnected");
    EXPECT_LT(watch.ElapsedMs(), 4000);
    EXPECT_EQ(unplug.get(), "OK unplugged");
    EXPECT_EQ(ThrownText<Exception>([&] { c.Send("?DEV\n", 5); }), "USB device disconnected");
    EXPECT_TRUE(WinUSBConn::Enumerate(0x3A71, 0).empty());
}

TEST_F(UsbSim, WriteNotAcceptedWithinTwoSecondsIsAnIOError) {
    // The extra device never reads its OUT endpoint: once its buffer is full,
    // the next transfer waits out the endpoint's limit.
    Exposed<WinUSBConn> c(wxString("sim:1-2:vid_3a71&pid_0042"));
    EXPECT_EQ(c.GetName(), "USB VID=3A71 PID=0042");
    const std::string block(4096, 'x');
    int accepted = 0;
    // DoWrite may take only part of the block, so the loop writes until all 4096 bytes are
    // accepted.
    while (accepted < 4096) {
        const int n = c.DoWrite(block.data(), 4096 - accepted);
        ASSERT_GT(n, 0);
        accepted += n;
    }
    const Stopwatch watch;
    // The one-byte write must wait about 2 s, at least 1900 ms, before failing.
    EXPECT_EQ(ThrownText<Exception>([&] { c.DoWrite("y", 1); }), "USB IO error, error code -7");
    EXPECT_GE(watch.ElapsedMs(), 1900);
    EXPECT_LT(watch.ElapsedMs(), 6000);
}

TEST_F(UsbSim, BootloaderTalksThroughHidReports) {
    WinUSBConn app(0x3A71, 0x000B);
    ASSERT_EQ(sim.Control("bootloader enter").rfind("OK", 0), 0u);
    // The application leaves the bus: its connection sees the device gone.
    char line[40];
    EXPECT_EQ(ThrownText<Exception>([&] { app.Receive(line, 39, 3000); }), "USB device disconnected");

    std::vector<USBDeviceInfo> found;
    // Waits up to 60 × 50 ms, or 3 s, for the bootloader to appear as HID product 0x0007.
    for (int i = 0; i < 60 && found.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        found = USBHIDConn::Enumerate(0x3A71, 0x0007);
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].productName, "Vemo Bootloader");
    EXPECT_EQ(found[0].serialNumber, "n.a.");
    USBHIDConn boot(0x3A71, 0x0007);
    // A HID connection is named by its device path, not by VID and PID.
    EXPECT_EQ(boot.GetName(), found[0].devicePath);
    EXPECT_EQ(Exchange(boot, "?DEV\n"), "=DEV=BOOTLOADER");
    EXPECT_EQ(Exchange(boot, "?VER\n"), "=VER=101");
    // A 136-byte line travels in three reports; the bootloader checks the
    // record's checksum, so a byte lost or moved would not give OK.
    EXPECT_EQ(Exchange(boot, "!PRG " + HexRecord(4, 0, {0x1D, 0x00}) + "\n"), "=PRG=OK");
    std::vector<uint8_t> data(60);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7 + 1);
    const std::string program = "!PRG " + HexRecord(0, 0x6000, data) + "\n";
    // "!PRG " is 5 characters, the record is 4 + 60 + 1 = 65 bytes, or 130 hex characters, and
    // "\n" is 1, giving 136.
    ASSERT_EQ(program.size(), 136u);
    EXPECT_EQ(Exchange(boot, program), "=PRG=OK");
}

// Default settings with useTCP false open the bulk device with PID 000B. The TCP connection is
// named by its host. Changing productId to 0x0099 finds no device.
TEST_F(UsbSim, CreateConnectionMakesTheConfiguredTransport) {
    CommSettings usb;
    usb.useTCP = false;
    auto c = usb.CreateConnection();
    EXPECT_EQ(c->GetName(), "USB VID=3A71 PID=000B");
    EXPECT_TRUE(TeskProtocol::CheckVersion(*c));
    CommSettings tcp;
    tcp.host = "127.0.0.1";
    tcp.port = sim.TcpPort();
    auto t = tcp.CreateConnection();
    EXPECT_EQ(t->GetName(), "127.0.0.1");
    EXPECT_TRUE(TeskProtocol::CheckVersion(*t));
    usb.productId = 0x0099;
    EXPECT_EQ(ThrownText<OpenError>([&] { usb.CreateConnection(); }), "USB Device not found");
}

}  // namespace
