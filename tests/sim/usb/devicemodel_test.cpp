/*
 * Checks that Vemo::Box behaves the same over the simulated USB bulk device as over TCP to the
 * same simulator, for identification, parameter reads, writes and the live stream. The fixture
 * sets VEMO_USB_SIM to the simulator's USB socket in its constructor, before any test body opens a
 * connection, and removes it afterward. Usb() opens the bulk device with VID 3A71 and PID 000B,
 * and Tcp() the simulator's port. ReadAll gathers the same values in the same order for either
 * transport; CollectLiveData turns the stream on, counts records for a time and turns it off.
 */
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

#include "connect/socketconn.h"
#include "connect/winusbconn.h"
#include "simprocess.h"
#include "device/vemo/actualdata.h"
#include "device/vemo/box.h"
#include "util/stopwatch.h"

// The protocol and the device model over the simulated bulk device: the same
// conversation as over TCP, with the same results.
namespace {

// The values compared across the two transports. op is compared as a whole with ==.
struct Observed {
    int32_t firmwareVersion = 0;
    int32_t serialNumber = 0;
    double highVoltage = 0;
    int32_t detectorType = 0;
    std::string ipAddress;
    OpParameters op;
};

// System parameters are read before GetSystemParameters is dereferenced.
Observed ReadAll(Vemo::Box& box) {
    Observed o;
    o.firmwareVersion = box.ReadFirmwareVersion();
    o.serialNumber = box.GetSerialNumber();
    box.ReadSystemParameters();
    const Vemo::SystemParameters* sp = box.GetSystemParameters();
    o.highVoltage = sp->highVoltage;
    o.detectorType = sp->detectorType;
    o.ipAddress = sp->ipAddress;
    o.op = box.ReadOpParameters();
    return o;
}

// Live records that arrive within ms, and the channel A counts they carry.
std::pair<int, uint64_t> CollectLiveData(Vemo::Box& box, int ms) {
    // Sleeps only when no record is waiting, so queued records are taken without delay. SetSR(0)
    // at the end leaves the stream off for whatever uses the box next.
    box.SetSR(10);
    Vemo::ActualData record;
    int records = 0;
    uint64_t counts = 0;
    const Stopwatch watch;
    while (watch.ElapsedMs() < ms) {
        if (box.PollActualData(record)) {
            ++records;
            counts += record.countA;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    box.SetSR(0);
    return {records, counts};
}

struct DeviceModelOverUsb : testing::Test {
    DeviceModelOverUsb() { setenv("VEMO_USB_SIM", sim.UsbSocket().c_str(), 1); }
    ~DeviceModelOverUsb() override { unsetenv("VEMO_USB_SIM"); }

    std::unique_ptr<Connection::Conn> Usb() { return std::make_unique<Connection::WinUSBConn>(0x3A71, 0x000B); }
    std::unique_ptr<Connection::Conn> Tcp() {
        return std::make_unique<Connection::SocketConn>("127.0.0.1", static_cast<unsigned short>(sim.TcpPort()));
    }

    // Members are initialised before the constructor body runs, so UsbSocket() is ready when
    // setenv reads it.
    SimProcess sim{{"--serial", "2024", "--fw", "242"}};
};

// Each box lives in its own block, so the USB one is destroyed before the TCP one is made and only
// one transport is connected at a time.
TEST_F(DeviceModelOverUsb, IdentificationAndParametersMatchWhatTcpReads) {
    Observed usb, tcp;
    {
        Vemo::Box box(Usb());
        usb = ReadAll(box);
    }
    {
        Vemo::Box box(Tcp());
        tcp = ReadAll(box);
    }
    EXPECT_EQ(usb.firmwareVersion, 242);
    EXPECT_EQ(usb.serialNumber, 2024);
    EXPECT_EQ(usb.firmwareVersion, tcp.firmwareVersion);
    EXPECT_EQ(usb.serialNumber, tcp.serialNumber);
    EXPECT_DOUBLE_EQ(usb.highVoltage, tcp.highVoltage);
    EXPECT_EQ(usb.detectorType, tcp.detectorType);
    EXPECT_EQ(usb.ipAddress, tcp.ipAddress);
    EXPECT_TRUE(usb.op == tcp.op);
}

TEST_F(DeviceModelOverUsb, ParametersWrittenOverUsbAreWhatTcpReadsBack) {
    OpParameters changed;
    {
        Vemo::Box box(Usb());
        changed = box.ReadOpParameters();
        changed[0].lowerLevel = 400;
        changed[0].upperLevel = 800;
        changed[1].smooth = 7;
        changed[1].bkg = 12.5;
        box.WriteOpParameters(changed);
    }
    Vemo::Box box(Tcp());
    EXPECT_TRUE(box.ReadOpParameters() == changed);
}

// About 10 records a second over 1.5 s gives about 15; the bounds 10 to 20 allow for timing.
TEST_F(DeviceModelOverUsb, LiveDataArrivesTenTimesASecond) {
    Vemo::Box box(Usb());
    const auto [records, counts] = CollectLiveData(box, 1500);
    EXPECT_GE(records, 10);
    EXPECT_LE(records, 20);
    EXPECT_GT(counts, 0u);
}

// Paced like a full-speed bus (one 64-byte packet per 1 ms frame), the
// conversation still fits the protocol's time-outs.
TEST(DeviceModelOverPacedUsb, IdentifiesAndStreams) {
    // Without --serial the simulator reports 12345. This test has no fixture, so it sets and
    // clears VEMO_USB_SIM itself.
    SimProcess sim({"--usb-pace"});
    setenv("VEMO_USB_SIM", sim.UsbSocket().c_str(), 1);
    {
        Vemo::Box box(std::make_unique<Connection::WinUSBConn>(0x3A71, 0x000B));
        EXPECT_EQ(ReadAll(box).serialNumber, 12345);
        EXPECT_GE(CollectLiveData(box, 1000).first, 5);
    }
    unsetenv("VEMO_USB_SIM");
}

}  // namespace
