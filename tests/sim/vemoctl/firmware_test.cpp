// vemoctl hex and flash: the image figures against srec_cat, and the whole
// update from the command line against vemo-sim.
#include <gtest/gtest.h>

#include <cstdio>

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
    EXPECT_EQ(bad.err, "Error loading HEX file\n");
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
        }
        const std::string log = sim.Log();
        EXPECT_EQ(log.find("!ERS"), std::string::npos) << log;
        EXPECT_EQ(log.find("!BLOADER"), std::string::npos) << log;
        EXPECT_EQ(sim.Control("status").find("OK mode=" + std::string(mode)), 0u) << sim.Control("status");
    }
}
