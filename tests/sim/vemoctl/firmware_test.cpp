// vemoctl hex and flash: the image figures against srec_cat, and the whole
// update from the command line against vemo-sim.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "hexfiles.h"
#include "simprocess.h"
#include "tempdir.h"
#include "toolprocess.h"

namespace {

std::string HexOutput(uint32_t start, uint32_t length, unsigned crc) {
    char text[100];
    std::snprintf(text, sizeof text, "start: 0x%08X\nlength: 0x%X\ncrc: 0x%04X\n", start, length, crc);
    return text;
}

}  // namespace

TEST(VemoctlFirmware, HexPrintsTheRangeAndTheCrcThatSrecordComputes) {
    ASSERT_TRUE(HaveSrecord());
    TempDir dir;
    WriteRandom(dir / "a.bin", 3000, 51);
    WriteRandom(dir / "b.bin", 10, 52);
    Shell("cd '" + dir.Path() + "' && srec_cat a.bin -binary -offset 0x9D006102 b.bin -binary -offset 0x1D030000"
          " -o gaps.hex -intel");
    struct Case {
        std::string file;
        uint32_t start, length;  // by hand
    };
    const Case cases[] = {
        {dir / "gaps.hex", 0x9D006100, 0x29F0C},  // end 0x9D03000A: 2 mod 4, two more
        {MakeFullWindowHex(dir.Path(), 53), 0x9D006000, 0x3A000},
    };
    for (const Case& c : cases) {
        const ToolResult result = RunTool(VEMOCTL_PATH, {"hex", c.file});
        EXPECT_EQ(result.code, 0) << result.err;
        const unsigned crc = SrecordCrc(c.file, c.start, c.length);
        ASSERT_LT(crc, 0x10000u);
        EXPECT_EQ(result.out, HexOutput(c.start, c.length, crc));
    }
    WriteFileText(dir / "bad.hex", ":0000\n");
    const ToolResult bad = RunTool(VEMOCTL_PATH, {"hex", dir / "bad.hex"});
    EXPECT_EQ(bad.code, 1);
    // As flash tells it: the cause below the failure.
    EXPECT_EQ(bad.err, "Error loading HEX file\nError in HEX file: record too small\n");
    EXPECT_EQ(bad.out, "");
}

TEST(VemoctlFirmware, FlashUpdatesTheWholeWindowFromTheApplication) {
    ASSERT_TRUE(HaveSrecord());
    TempDir dir;
    SimProcess sim({"--erase-ms", "200"});
    const std::string file = MakeFullWindowHex(dir.Path(), 54);
    // 7,424 records take about 14 s beside the other tests, and two or three
    // times that under a sanitizer: the limit only catches a hang.
    const ToolResult result =
        RunTool(VEMOCTL_PATH, {"flash", file}, {{"VEMO_USB_SIM", sim.UsbSocket()}}, 180000);
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "Firmware update complete.\n");
    EXPECT_EQ(sim.Control("flash-crc 0x9d006000 0x3a000"),
              "OK crc=" + std::to_string(SrecordCrc(file, 0x9D006000, 0x3A000)));
    EXPECT_EQ(sim.Control("status").find("OK mode=application"), 0u);
}

TEST(VemoctlFirmware, FlashFailureShowsItsCauseAndExitsWithOne) {
    ASSERT_TRUE(HaveSrecord());
    TempDir dir;
    SimProcess sim({"--start-bootloader", "--erase-ms", "200", "--fault", "fail-prg 3"});
    WriteRandom(dir / "a.bin", 500, 55);
    Shell("srec_cat '" + dir / "a.bin" + "' -binary -offset 0x1D006000 -o '" + dir / "a.hex" + "' -intel");
    const ToolResult result = RunTool(VEMOCTL_PATH, {"flash", dir / "a.hex"}, {{"VEMO_USB_SIM", sim.UsbSocket()}});
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err,
              "Firmware update failed\n\nSee the log file for the technical details.\nError programming flash memory!\n");
    ASSERT_EQ(sim.Control("usb unplug").substr(0, 2), "OK");
    const ToolResult none = RunTool(VEMOCTL_PATH, {"flash", dir / "a.hex"}, {{"VEMO_USB_SIM", sim.UsbSocket()}});
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(none.err.find("No device found!"), 0u) << none.err;
}

// On a terminal the update shows its progress line: title, percentage and
// what it does; the line is cleared before the result is printed.
TEST(VemoctlFirmware, FlashShowsAProgressLineOnATerminal) {
    ASSERT_TRUE(HaveSrecord());
    TempDir dir;
    SimProcess sim({"--start-bootloader", "--erase-ms", "200"});
    WriteRandom(dir / "a.bin", 3000, 56);
    Shell("srec_cat '" + dir / "a.bin" + "' -binary -offset 0x1D006000 -o '" + dir / "a.hex" + "' -intel");
    // script(1) gives the tool a terminal and copies what it shows.
    const std::string shown = Shell("VEMO_USB_SIM='" + sim.UsbSocket() + "' script -qec \"'" + VEMOCTL_PATH +
                                    "' flash '" + dir / "a.hex" + "'\" /dev/null");
    EXPECT_NE(shown.find("Updating Firmware   0 %  Waiting for the device..."), std::string::npos) << shown;
    EXPECT_NE(shown.find("Updating Firmware 100 %  Restarting the firmware..."), std::string::npos) << shown;
    EXPECT_NE(shown.find("\r\033[KFirmware update complete.\r\n"), std::string::npos) << shown;
}

// A file that cannot succeed is refused before the device is touched: not
// switched into its bootloader, not erased. The simulator's exchange log
// shows neither "!BLOADER" nor "!ERS".
TEST(VemoctlFirmware, FlashRefusesAFileThatCannotSucceedBeforeTheDevice) {
    TempDir dir;
    WriteFileText(dir / "empty.hex", "");
    WriteFileText(dir / "eof.hex", ":00000001FF\n");
    // Boot flash and a configuration word only.
    WriteFileText(dir / "boot.hex", ":" + HexRecord(0, 4, {0x1F, 0xC0}) + "\n:" + HexRecord(0, 0, {1, 2, 3, 4}) +
                                        "\n:" + HexRecord(0, 4, {0x1F, 0xC0}) + "\n:" +
                                        HexRecord(0x2FFC, 0, {0xFF, 0xFF, 0xFF, 0x7F}) + "\n:00000001FF\n");
    // 100 records; the 100th has a wrong checksum.
    std::string records = ":" + HexRecord(0, 4, {0x1D, 0x00}) + "\n";
    for (int k = 0; k < 99; ++k) {
        std::string line = HexRecord(static_cast<uint16_t>(0x6000 + 16 * k), 0, std::vector<uint8_t>(16, 0x5A));
        if (k == 98)
            line.replace(line.size() - 2, 2, line.substr(line.size() - 2) == "00" ? "01" : "00");
        records += ":" + line + "\n";
    }
    WriteFileText(dir / "damaged.hex", records + ":00000001FF\n");
    // A record without data bytes below the application window, which the
    // bootloader refuses like any other (after the erase, were it sent).
    WriteFileText(dir / "emptybelow.hex", ":" + HexRecord(0, 4, {0x1D, 0x00}) + "\n:" +
                                              HexRecord(0x6000, 0, std::vector<uint8_t>(16, 0x5A)) + "\n:" +
                                              HexRecord(0x0000, 0, {}) + "\n:00000001FF\n");
    // Two records that program the same bytes differently: the flash would
    // hold neither, and the verification fail.
    WriteFileText(dir / "twice.hex", ":" + HexRecord(0, 4, {0x1D, 0x00}) + "\n:" +
                                         HexRecord(0x6000, 0, std::vector<uint8_t>(16, 0x5A)) + "\n:" +
                                         HexRecord(0x6008, 0, {0x11, 0x22}) + "\n:00000001FF\n");
    const std::string empty =
        "The HEX file holds no code for the device's application: none of its data lies in the application flash "
        "(0x9D006000 to 0x9D03FFFF). Nothing was sent to the device.\n";
    struct Case {
        std::string file;
        std::string err;
    };
    const Case cases[] = {
        {dir / "empty.hex", empty},
        {dir / "eof.hex", empty},
        {dir / "boot.hex", empty},
        {dir.Path(), "Error opening HEX file\n"},
        {dir / "damaged.hex", "Error loading HEX file\nError in HEX file, line 100: HEX record checksum error\n"},
        {dir / "emptybelow.hex",
         "Error loading HEX file\nError in HEX file, line 3: Address in HEX file is outside valid address range\n"},
        {dir / "twice.hex",
         "Error loading HEX file\nError in HEX file, line 3: HEX file gives the address 0x9D006008 two different "
         "values\n"},
    };
    for (const char* mode : {"application", "bootloader"}) {
        std::vector<std::string> args = {"--verbose"};
        if (std::string(mode) == "bootloader")
            args.push_back("--start-bootloader");
        SimProcess sim(args);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode) + ": " + c.file);
            const ToolResult result = RunTool(VEMOCTL_PATH, {"flash", c.file}, {{"VEMO_USB_SIM", sim.UsbSocket()}});
            EXPECT_EQ(result.code, 1);
            EXPECT_EQ(result.err, c.err);
            EXPECT_EQ(result.out, "");
            // hex refuses what flash refuses, with the same words.
            const ToolResult hex = RunTool(VEMOCTL_PATH, {"hex", c.file});
            EXPECT_EQ(hex.code, 1);
            EXPECT_EQ(hex.err, c.err);
            EXPECT_EQ(hex.out, "");
        }
        const std::string log = sim.Log();
        EXPECT_EQ(log.find("!ERS"), std::string::npos) << log;
        EXPECT_EQ(log.find("!BLOADER"), std::string::npos) << log;
        EXPECT_EQ(sim.Control("status").find("OK mode=" + std::string(mode)), 0u) << sim.Control("status");
    }
}

// Ctrl-C or SIGTERM once the flash is erased would leave the device without
// firmware: the tool says it cannot stop now, and the update ends.
TEST(VemoctlFirmware, AStopAfterTheEraseIsRefusedAndTheUpdateEnds) {
    ASSERT_TRUE(HaveSrecord());
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        TempDir dir;
        // A paced bus: 3 ms a record, so the signal comes while they are programmed.
        SimProcess sim({"--start-bootloader", "--erase-ms", "200", "--usb-pace", "--verbose"});
        WriteRandom(dir / "a.bin", 32000, 57);
        Shell("srec_cat '" + dir / "a.bin" + "' -binary -offset 0x1D006000 -o '" + dir / "a.hex" + "' -intel");
        ToolProcess flash(VEMOCTL_PATH, {"flash", dir / "a.hex"}, {{"VEMO_USB_SIM", sim.UsbSocket()}});
        for (int i = 0; i < 400 && sim.Log().find("> !PRG") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_NE(sim.Log().find("> !PRG"), std::string::npos) << flash.Err();
        flash.Signal(signal);
        EXPECT_EQ(flash.Wait(60000), 0) << flash.Err();
        EXPECT_EQ(flash.Out(), "Firmware update complete.\n");
        EXPECT_EQ(flash.Err(), "The update cannot be stopped now: the flash memory is being erased and programmed. "
                               "Stopping would leave the device without firmware, so the update goes on to its "
                               "end.\n");
        EXPECT_EQ(sim.Control("flash-crc 0x9d006000 0x7d00"),
                  "OK crc=" + std::to_string(SrecordCrc(dir / "a.hex", 0x9D006000, 0x7D00)));
        EXPECT_EQ(sim.Control("app-status"), "OK 0");
    }
}

// The window makes the user pick one of several devices; so does the tool,
// listing them, before anything is touched.
TEST(VemoctlFirmware, SeveralDevicesNeedDevice) {
    ASSERT_TRUE(HaveSrecord());
    TempDir dir;
    SimProcess sim({"--usb-extra", "B:3a71:0099:X1", "--verbose"});
    WriteRandom(dir / "a.bin", 100, 58);
    Shell("srec_cat '" + dir / "a.bin" + "' -binary -offset 0x1D006000 -o '" + dir / "a.hex" + "' -intel");
    const ToolResult result = RunTool(VEMOCTL_PATH, {"flash", dir / "a.hex"}, {{"VEMO_USB_SIM", sim.UsbSocket()}});
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.err, "There are 2 USB devices: name the one to update with --device N.\n"
                          "  1  VID=3A71, PID=000B  Vemo\n"
                          "  2  VID=3A71, PID=0099  Extra device\n\n"
                          "\"vemoctl --help\" lists the commands and options.\n");
    EXPECT_EQ(sim.Log().find("!BLOADER"), std::string::npos);
    const ToolResult chosen =
        RunTool(VEMOCTL_PATH, {"flash", "--device", "1", dir / "a.hex"}, {{"VEMO_USB_SIM", sim.UsbSocket()}});
    EXPECT_EQ(chosen.code, 0) << chosen.err;
}
