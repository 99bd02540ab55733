/*
 * Tests the simulator's USB side through TunnelClient on the simulator's USB socket: listing
 * devices, opening one per session, bulk and HID transfers, the switch between the application and
 * the bootloader, unplugging and bus pacing. Negative results mark refusals. The codes seen here
 * are -5 for an unknown path, -4 when nothing is open or the open device has gone, -3 for a device
 * held by another session, and -1 for a malformed report. WaitForPath polls the list, because
 * devices appear and vanish after delays.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "lineclient.h"
#include "simprocess.h"
#include "tunnelclient.h"

namespace {

// A path names a simulated bus port and the device's vendor and product ids. The application and
// the bootloader differ only in product id.
const char* kAppPath = "sim:1-1:vid_3a71&pid_000b";
const char* kBootPath = "sim:1-1:vid_3a71&pid_0007";

// Polls the device list until a device with this path is there (or gone).
bool WaitForPath(TunnelClient& t, const std::string& path, bool present, int timeoutMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        bool found = false;
        for (const auto& d : t.List())
            found |= d.path == path;
        if (found == present)
            return true;
        // Polls every 20 ms until the deadline. false means the list never reached the wanted
        // state.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace

TEST(SimUsbTunnel, EnumeratesTheApplicationThenTheExtraDevices) {
    // Each --usb-extra gives a kind, a vendor id, a product id and a serial. Extras follow the
    // application in option order, on ports 1-2 and 1-3.
    SimProcess sim({"--serial", "4242", "--usb-extra", "H:04d8:e3a9:X1", "--usb-extra", "B:3a71:0020:X2"});
    TunnelClient t(sim.UsbSocket());
    auto list = t.List();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].kind, 'B');
    EXPECT_EQ(list[0].vid, 0x3A71);
    EXPECT_EQ(list[0].pid, 0x000B);
    EXPECT_EQ(list[0].path, kAppPath);
    EXPECT_EQ(list[0].product, "Vemo");
    EXPECT_EQ(list[0].serial, "4242");
    EXPECT_EQ(list[1].kind, 'H');
    EXPECT_EQ(list[1].path, "sim:1-2:vid_04d8&pid_e3a9");
    EXPECT_EQ(list[1].serial, "X1");
    EXPECT_EQ(list[2].path, "sim:1-3:vid_3a71&pid_0020");

    // An extra device opens and takes data, but never answers.
    EXPECT_EQ(t.Open(list[1].path), 0);
    // 65 bytes: the 64-byte report plus its id byte.
    EXPECT_EQ(t.WriteReport("?DEV\n"), 65);
    std::string data;
    EXPECT_EQ(t.Read(data, 65, 200), 0);
}

TEST(SimUsbTunnel, ApplicationSpeaksOverBulkEndpoints) {
    SimProcess sim;
    TunnelClient t(sim.UsbSocket());
    EXPECT_EQ(t.Open("sim:9-9:vid_3a71&pid_000b"), -5);
    std::string data;
    EXPECT_EQ(t.Write("?DEV\n"), -4);  // nothing open
    ASSERT_EQ(t.Open(kAppPath), 0);
    EXPECT_EQ(t.Ask("?DEV", false), "=DEV=VEMO");
    EXPECT_EQ(t.Ask("!SR 10", false), "=SR 10=OK");
    EXPECT_EQ(sim.Control("flood 20"), "OK records=20");
    // A single bulk read returns at most 128 bytes however many are asked for. The rest stays
    // queued, so the next read of 10 gets all 10.
    int n = t.Read(data, 1000, 1000);
    EXPECT_EQ(n, 128);  // at most 128 bytes per bulk read
    EXPECT_EQ(data.size(), 128u);
    EXPECT_EQ(data[0], '@');
    EXPECT_EQ(t.Read(data, 10, 1000), 10);

    TunnelClient other(sim.UsbSocket());
    EXPECT_EQ(other.Open(kAppPath), -3);  // held by the first session
    t.Close();
    // Closing the first session frees the device for the other one.
    EXPECT_EQ(other.Open(kAppPath), 0);
}

TEST(SimUsbTunnel, BloaderMakesTheApplicationDisappearAndTheBootloaderAppear) {
    // Both transitions take 300 ms here, so the list has to be polled until they are done.
    SimProcess sim({"--bloader-delay", "300", "--run-delay", "300"});
    TunnelClient t(sim.UsbSocket());
    ASSERT_EQ(t.Open(kAppPath), 0);
    ASSERT_EQ(t.Write("!BLOADER\n"), 9);
    std::string data;
    EXPECT_EQ(t.Read(data, 128, 1000), -4);  // the application has gone
    EXPECT_EQ(t.Write("?DEV\n"), -4);
    EXPECT_TRUE(WaitForPath(t, kAppPath, false));
    EXPECT_TRUE(WaitForPath(t, kBootPath, true));
    auto list = t.List();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, 'H');
    EXPECT_EQ(list[0].product, "Vemo Bootloader");
    // The TCP port gives no answer within 500 ms, so Ask returns an empty string and at(0) throws.
    EXPECT_THROW(LineClient(sim.TcpPort()).Ask("?DEV", 500).at(0), std::out_of_range);  // no TCP while in bootloader

    TunnelClient boot(sim.UsbSocket());
    ASSERT_EQ(boot.Open(kBootPath), 0);
    // The second argument is true for the HID bootloader and false for the bulk application.
    EXPECT_EQ(boot.Ask("?DEV", true), "=DEV=BOOTLOADER");
    EXPECT_EQ(boot.WriteReport("!RUN\n"), 65);
    // !RUN makes the bootloader vanish, which ends the pending read with -4.
    EXPECT_EQ(boot.Read(data, 65, 1000), -4);
    EXPECT_TRUE(WaitForPath(t, kAppPath, true));
    // The application that reappears is a new device, so the earlier session has to open it again.
    EXPECT_EQ(t.Open(kAppPath), 0);  // a new device: opened again
    EXPECT_EQ(t.Ask("?DEV", false), "=DEV=VEMO");
    EXPECT_EQ(LineClient(sim.TcpPort()).Ask("?DEV"), "=DEV=VEMO");
}

TEST(SimUsbTunnel, HidReportsCarryReportIdZeroAndZeroPadding) {
    // --boot-id replaces the bootloader's vendor and product ids, as the path below shows.
    SimProcess sim({"--start-bootloader", "--boot-id", "04d8:e3a9"});
    TunnelClient t(sim.UsbSocket());
    const std::string path = "sim:1-1:vid_04d8&pid_e3a9";
    ASSERT_EQ(t.Open(path), 0);
    EXPECT_EQ(t.Write(std::string(66, '\0')), -1);  // longer than one report
    EXPECT_EQ(t.Write(std::string("\x01?DEV\n", 6)), -1);  // report id must be 0
    EXPECT_EQ(t.WriteReport("?DEV\n"), 65);
    std::string report;
    ASSERT_EQ(t.Read(report, 65, 1000), 65);
    // 17 bytes of id and answer plus 48 zero bytes make up the 65.
    EXPECT_EQ(report, std::string("\0=DEV=BOOTLOADER\n", 17) + std::string(48, '\0'));
    // A command split over two reports, and a report whose data ends at a zero byte.
    EXPECT_EQ(t.WriteReport("?V"), 65);
    // Only the bytes after the id and up to the first zero count, so "?V" and "ER\n" join into
    // "?VER\n" and "garbage" is ignored. A write shorter than 65 bytes is accepted.
    EXPECT_EQ(t.Write(std::string("\0ER\n\0garbage", 12)), 12);
    EXPECT_EQ(t.ReadLine(true, 1000), "=VER=101");
}

TEST(SimUsbTunnel, PendingReadEndsWhenTheDeviceGoes) {
    SimProcess sim;
    TunnelClient t(sim.UsbSocket());
    ASSERT_EQ(t.Open(kAppPath), 0);
    auto start = std::chrono::steady_clock::now();
    // The read runs on its own thread with an 8 s timeout, so only the unplug can end it within
    // the 5 s checked below.
    auto read = std::async(std::launch::async, [&t] {
        std::string data;
        return t.Read(data, 128, 8000);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(sim.Control("usb unplug"), "OK unplugged");
    EXPECT_EQ(read.get(), -4);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(t.List().empty());
    // While unplugged the path is unknown. After the replug the application opens again with its
    // default serial.
    EXPECT_EQ(t.Open(kAppPath), -5);
    EXPECT_EQ(sim.Control("usb replug"), "OK plugged");
    EXPECT_EQ(t.Open(kAppPath), 0);
    EXPECT_EQ(t.Ask("?SN", false), "=SN=12345");
}

TEST(SimUsbTunnel, PacedBusNeedsAFramePerReport) {
    // --usb-pace paces transfers by the frames of the simulated full-speed bus.
    SimProcess sim({"--start-bootloader", "--usb-pace"});
    TunnelClient t(sim.UsbSocket());
    ASSERT_EQ(t.Open(kBootPath), 0);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(t.Ask("?VER", true), "=VER=101");
    // 20 reports out and 20 in, one per 1 ms frame each way.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

TEST(SimUsbTunnel, MalformedRequestEndsTheSession) {
    SimProcess sim;
    TunnelClient t(sim.UsbSocket());
    // An unknown request type 'Z' makes the simulator end this session, and the client reports
    // that by throwing. A new session still gets the device list.
    EXPECT_THROW(t.Exchange('Z', ""), std::runtime_error);
    TunnelClient fresh(sim.UsbSocket());
    EXPECT_EQ(fresh.List().size(), 1u);  // the simulator is still there
}
