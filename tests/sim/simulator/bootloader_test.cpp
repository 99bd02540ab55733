#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "hexfiles.h"
#include "simprocess.h"
#include "tempdir.h"
#include "tunnelclient.h"

namespace {

const char* kBootPath = "sim:1-1:vid_3a71&pid_0007";

std::string Record(uint16_t offset, uint8_t type, const std::vector<uint8_t>& data) {
    return HexRecord(offset, type, data);
}

class SimBootloader : public ::testing::Test {
protected:
    // Lenient for the tests of the bootloader's own refusals: in strict mode
    // a refused record ends the run.
    void Start(std::vector<std::string> args = {}, SimProcess::Mode mode = SimProcess::Mode::Strict) {
        args.insert(args.end(), {"--start-bootloader", "--erase-ms", "200"});
        sim_ = std::make_unique<SimProcess>(args, mode);
        usb_ = std::make_unique<TunnelClient>(sim_->UsbSocket());
        ASSERT_EQ(usb_->Open(kBootPath), 0);
    }
    std::string Ask(const std::string& line) { return usb_->Ask(line, true); }

    std::unique_ptr<SimProcess> sim_;
    std::unique_ptr<TunnelClient> usb_;
};

}  // namespace

TEST_F(SimBootloader, ProgrammedHexFileGivesTheCrcThatSrecordComputes) {
    ASSERT_FALSE(Shell("command -v srec_cat").empty()) << "srec_cat missing: scripts/install-deps.sh installs srecord";
    TempDir dir;
    WriteRandom(dir / "a.bin", 5000, 1);
    WriteRandom(dir / "b.bin", 778, 2);
    WriteRandom(dir / "c.bin", 100, 3);
    const std::string hex = dir / "fw.hex";
    // Two blocks in the application window with a gap, and one in boot flash.
    Shell("cd '" + dir.Path() + "' && srec_cat a.bin -binary -offset 0x1D006000 b.bin -binary -offset 0x1D00C003"
        " c.bin -binary -offset 0x1FC00000 -o fw.hex -intel");
    std::ifstream in(hex);
    ASSERT_TRUE(in) << "srec_cat made no HEX file";

    Start();
    EXPECT_EQ(Ask("?DEV"), "=DEV=BOOTLOADER");
    EXPECT_EQ(Ask("?APP"), "=APP=0");  // the factory firmware
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Ask("!ERS"), "=ERS=OK");
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(200));
    EXPECT_EQ(Ask("?APP"), "=APP=1");
    int records = 0;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ASSERT_EQ(Ask("!PRG " + line.substr(1)), "=PRG=OK") << line;
        ++records;
    }
    EXPECT_GT(records, 150);
    EXPECT_EQ(Ask("?APP"), "=APP=2");  // programmed, checksum not yet stored

    // The range as the host computes it: start rounded down to 4, the end
    // 0x9D00C30D is 1 mod 4, so the length gets one more byte.
    const uint32_t start = 0x9D006000;
    const uint32_t length = (0x9D00C30D - start) + 1;
    unsigned expected = SrecordCrc(hex, start, length);
    ASSERT_LT(expected, 0x10000u) << "no CRC from srec_cat";
    EXPECT_EQ(Ask("?CRC 9d006000,630e"), "=CRC=" + std::to_string(expected));
    EXPECT_EQ(sim_->Control("flash-crc 0x9d006000 0x630e"), "OK crc=" + std::to_string(expected));
    EXPECT_EQ(Ask("?CRC 1d006000,630e"), "=CRC=" + std::to_string(expected));  // physical alias

    EXPECT_EQ(Ask("!FIN"), "=FIN=OK");
    EXPECT_EQ(Ask("?APP"), "=APP=0");
    EXPECT_EQ(sim_->Control("corrupt-flash"), "OK");
    EXPECT_EQ(Ask("?APP"), "=APP=2");
    EXPECT_NE(Ask("?CRC 9d006000,630e"), "=CRC=" + std::to_string(expected));
}

TEST_F(SimBootloader, RecordsAreParsedAndCheckedByTheDevice) {
    Start({}, SimProcess::Mode::Lenient);
    ASSERT_EQ(Ask("!ERS"), "=ERS=OK");
    struct Case {
        std::string record;
        const char* answer;
    };
    const std::vector<uint8_t> four = {1, 2, 3, 4};
    const Case cases[] = {
        {Record(0, 4, {0x1D, 0x00}), "=PRG=OK"},                 // extended linear 0x1D000000
        {Record(0x6000, 0, four), "=PRG=OK"},                    // 0x9D006000
        {Record(0x0000, 0, four), "=PRG=ERROR address outside flash"},  // 0x9D000000, below the window
        {Record(0xFFFF, 0, {7}), "=PRG=OK"},                     // 0x9D00FFFF
        {Record(0, 4, {0x1D, 0x03}), "=PRG=OK"},
        {Record(0xFFFF, 0, {9}), "=PRG=OK"},                     // 0x9D03FFFF, the last byte
        {Record(0xFFFF, 0, {9, 9}), "=PRG=ERROR address outside flash"},  // reaches 0x9D040000
        {Record(0, 4, {0xBF, 0xC0}), "=PRG=OK"},
        {Record(0x0000, 0, four), "=PRG=OK"},                    // boot flash: skipped
        {Record(0, 2, {0x10, 0x00}), "=PRG=OK"},                 // segment: offset 0x10000
        {Record(0, 5, {0, 0, 0, 0}), "=PRG=OK"},                 // start address: offset cleared
        {Record(0, 1, {}), "=PRG=OK"},
        {"0400006000010203", "=PRG=ERROR malformed record"},      // count says 4, 3 data bytes
        {"04600000010203049F", "=PRG=ERROR checksum"},
        {"0460000001020304F", "=PRG=ERROR malformed record"},     // odd number of digits
        {"04600000010203G4F2", "=PRG=ERROR malformed record"},
        {"", "=PRG=ERROR malformed record"},
        {Record(0, 1, {}) + "\r", "=PRG=ERROR malformed record"},  // a HEX line's CR is not stripped
    };
    for (const auto& k : cases)
        EXPECT_EQ(Ask("!PRG " + k.record), k.answer) << k.record;
    EXPECT_EQ(sim_->Control("flash-crc 0x9d006000 4"), "OK crc=" + std::to_string(0x0D03));
}

TEST_F(SimBootloader, CrcRangeOutsideTheWindowIsRefused) {
    Start({"--flash-empty"}, SimProcess::Mode::Lenient);
    EXPECT_EQ(Ask("?APP"), "=APP=1");
    EXPECT_EQ(Ask("?CRC 9d006000,0"), "=CRC=0");
    EXPECT_EQ(Ask("?CRC 9d006000,4"), "=CRC=" + std::to_string(0x99CF));  // four erased bytes
    EXPECT_EQ(Ask("?CRC 9d005ffc,4"), "=CRC=ERROR range");
    EXPECT_EQ(Ask("?CRC 9d03fffc,8"), "=CRC=ERROR range");
    EXPECT_EQ(Ask("?CRC 9d006000"), "=CRC=ERROR syntax");
    EXPECT_EQ(Ask("?NOPE"), "=ERR=unknown command");
}

TEST_F(SimBootloader, FailsTheNthProgrammingCommandOnDemand) {
    Start();
    EXPECT_EQ(sim_->Control("fail-prg 2"), "OK");
    const std::string eof = Record(0, 1, {});
    EXPECT_EQ(Ask("!PRG " + eof), "=PRG=OK");
    EXPECT_EQ(Ask("!PRG " + eof), "=PRG=ERROR flash write failed");
    EXPECT_EQ(Ask("!PRG " + eof), "=PRG=OK");
}

// A record or range the bootloader refuses is the host's fault, which a
// strict run does not let pass: the answer still goes out, then the run
// ends. A write failure injected on purpose is the device's and does not.
TEST_F(SimBootloader, StrictModeEndsTheRunOnARefusedRecordButNotOnAFailedWrite) {
    struct Case {
        std::string command;
        const char* answer;
        const char* logged;
    };
    const Case cases[] = {
        {"!PRG " + Record(0x0000, 0, {}), "=PRG=ERROR address outside flash",
         "vemo-sim: strict mode: bootloader refused: \"!PRG 0000000000\" (address outside flash)"},
        {"!PRG 04600000010203049F", "=PRG=ERROR checksum",
         "vemo-sim: strict mode: bootloader refused: \"!PRG 04600000010203049F\" (checksum)"},
        {"!PRG 0400006000010203", "=PRG=ERROR malformed record",
         "vemo-sim: strict mode: bootloader refused: \"!PRG 0400006000010203\" (malformed record)"},
        {"?CRC 9d005ffc,4", "=CRC=ERROR range", "vemo-sim: strict mode: bootloader refused: \"?CRC 9d005ffc,4\" (range)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Start({"--strict", "--fault", "fail-prg 1"}, SimProcess::Mode::Lenient);
        EXPECT_EQ(Ask("!PRG " + Record(0, 1, {})), "=PRG=ERROR flash write failed");
        EXPECT_EQ(sim_->Control("status").substr(0, 2), "OK") << "a failed write ended the run";
        EXPECT_EQ(Ask(c.command), c.answer);
        EXPECT_EQ(sim_->WaitForEnd(5000), 3);
        EXPECT_NE(sim_->Log().find(c.logged), std::string::npos) << sim_->Log();
        usb_.reset();
        sim_.reset();
    }
}

TEST_F(SimBootloader, VersionOneHundredHasNoStatusAndNoChecksumStore) {
    Start({"--boot-ver", "100"});
    EXPECT_EQ(Ask("?VER"), "=VER=100");
    EXPECT_EQ(Ask("?APP"), "=ERR=unknown command");
    EXPECT_EQ(Ask("!FIN"), "=ERR=unknown command");
}

// Measured through the minimal tunnel client: the paced bus never moves a
// record exchange faster than three frames (a load on the machine can only
// make it slower, so this holds anywhere). How many frames it takes exactly
// is checked in model time (FramePacer); the speed itself is measured by
// bench_firmwareupdate, and the fastest batch is kept as a property here.
TEST_F(SimBootloader, PacedBusNeverMovesARecordFasterThanThreeFrames) {
    Start({"--usb-pace"});
    ASSERT_EQ(Ask("!ERS"), "=ERS=OK");
    ASSERT_EQ(Ask("!PRG " + Record(0, 4, {0x1D, 0x00})), "=PRG=OK");
    // Ten batches of thirty: no batch may be faster than three frames a
    // record, and the fastest shows what the bus costs when this machine's
    // other work leaves the client and the simulator alone for a moment.
    constexpr int kBatches = 10;
    constexpr int kRecords = 30;
    const std::vector<uint8_t> data(32, 0x5A);
    double fastest = 1e9;
    for (int batch = 0; batch < kBatches; ++batch) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRecords; ++i) {
            const auto address = static_cast<uint16_t>(0x6000 + 32 * (batch * kRecords + i));
            ASSERT_EQ(Ask("!PRG " + Record(address, 0, data)), "=PRG=OK");
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        EXPECT_GE(ms / kRecords, 2.7) << "batch " << batch << ": never faster than three frames";
        fastest = std::min(fastest, ms / kRecords);
    }
    RecordProperty("ms_per_record", std::to_string(fastest));
}
