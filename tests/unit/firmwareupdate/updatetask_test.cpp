// The update task's conversation with the bootloader, against scripted
// devices that check every byte it sends: each wrong answer ends the task
// with the user's text and its cause in the log, before anything further is
// sent; the whole file is checked before the device is touched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "firmwareupdate/updatedevices.h"
#include "firmwareupdate/updatetaskproc.h"
#include "hexfiles.h"
#include "logcapture.h"
#include "scriptedconn.h"
#include "tempdir.h"

namespace {

const char* kFailed = "Firmware update failed\n\nSee the log file for the technical details.";
const UpdateDelays kNoWaits{0, 0, 0};
const USBDeviceInfo kApplication{0x3A71, 0x000B, "Vemo", "12345", "sim:1-1:vid_3a71&pid_000b"};

// Data at both ends of the window, so that the range is 0x9D006000 + 0x39A00
// (the bootloader's own example of the "?CRC" command); checksums by hand.
const char* kFirmware =
    ":020000041D00DD\n"
    ":0460000001020304" "92\n"
    ":020000041D03DA\n"
    ":04F9FC0005060708" "ED\n"
    ":00000001FF\n";

// The conversation's parts, as the device sees them.
const std::string kActivation = "> ?DEV\n< =DEV=VEMO\n> !BLOADER\n";
const std::string kBootloaderHere = "> ?DEV\n< =DEV=BOOTLOADER\n";
const std::string kVersion101 = "> ?VER\n< =VER=101\n> ?APP\n< =APP=0\n";
const std::string kErase = "> !ERS\n< =ERS=OK\n";
const std::string kProgram =
    "> !PRG 020000041D00DD\n< =PRG=OK\n"
    "> !PRG 046000000102030492\n< =PRG=OK\n"
    "> !PRG 020000041D03DA\n< =PRG=OK\n"
    "> !PRG 04F9FC0005060708ED\n< =PRG=OK\n"
    "> !PRG 00000001FF\n< =PRG=OK\n";
const std::string kCrcAsked = "> ?CRC 9d006000,39a00\n";
const std::string kFinish = "> !FIN\n< =FIN=OK\n";
const std::string kRun = "> !RUN\n";

class UpdateTask : public ::testing::Test {
protected:
    void SetUp() override {
        // The real bootloader search must find nothing on this machine's USB.
        setenv("VEMO_USB_SIM", (dir_ / "no-usb.sock").c_str(), 1);
        WriteFileText(dir_ / "fw.hex", kFirmware);
        const unsigned crc = SrecordCrc(dir_ / "fw.hex", 0x9D006000, 0x39A00);
        ASSERT_LT(crc, 0x10000u) << "srec_cat missing: scripts/install-deps.sh installs srecord";
        crcAnswer_ = "< =CRC=" + std::to_string(crc) + "\n";
    }
    void TearDown() override { unsetenv("VEMO_USB_SIM"); }

    struct Outcome {
        bool ok;
        std::string error;
        std::string log;
        std::shared_ptr<const ScriptedConn::Result> device, bootloader;
    };
    // The task against a device playing `device`; after "!BLOADER" the
    // bootloader plays `bootloader`, or the real search runs (and finds none).
    Outcome Update(const std::string& device, const std::optional<std::string>& bootloader,
                   const std::string& file = std::string()) {
        auto first = std::make_unique<ScriptedConn>(device, "device");
        auto second = std::make_unique<ScriptedConn>(bootloader.value_or(""), "bootloader");
        Outcome outcome{false, "", "", first->Watch(), second->Watch()};
        UpdateLinks links;
        links.openDevice = [&first](const USBDeviceInfo&) { return std::unique_ptr<Connection::Conn>(std::move(first)); };
        links.openBootloader = UpdateLinks::Usb().openBootloader;
        if (bootloader)
            links.openBootloader = [&second] { return std::unique_ptr<Connection::Conn>(std::move(second)); };
        LogCapture log;
        UpdateTaskProc task(wxString::FromUTF8(file.empty() ? dir_ / "fw.hex" : file), kApplication, kNoWaits,
                            links);
        outcome.ok = task.Run();
        outcome.error = task.ErrorText().utf8_string();
        outcome.log = log.All();
        return outcome;
    }

    TempDir dir_;
    std::string crcAnswer_;
};

struct AnswerCase {
    const char* what;
    std::string device;
    std::optional<std::string> bootloader;  // nullopt: the real search after "!BLOADER"
    bool ok;
    const char* cause;  // in the log
};

TEST_F(UpdateTask, EachWrongAnswerEndsTheUpdateThereWithItsCause) {
    const std::string upToCrc = kBootloaderHere + kVersion101 + kErase + kProgram + kCrcAsked;
    const AnswerCase cases[] = {
        {"no bootloader after activation", kActivation, std::nullopt, false, "No bootloader device found!"},
        {"?DEV of the activated device is no bootloader", kActivation, "> ?DEV\n< =DEV=VEMO\n", false,
         "No bootloader firmware detected!"},
        {"?VER garbage", kBootloaderHere + "> ?VER\n< =VER=1.01\n", "", false, "Error receiving bootloader version!"},
        {"?APP garbage", kBootloaderHere + "> ?VER\n< =VER=101\n> ?APP\n< =APP=ok\n", "", false,
         "Error receiving firmware status!"},
        {"!ERS answered OK with a carriage return", kBootloaderHere + kVersion101 + "> !ERS\n< =ERS=OK\\r\n", "",
         false, "Error erasing flash memory!"},
        {"!ERS answered with an error", kBootloaderHere + kVersion101 + "> !ERS\n< =ERR=flash locked\n", "", false,
         "Invalid response from device for command 'ERS': =ERR=flash locked"},
        {"?CRC garbage", upToCrc + "< =CRC=0x1F2E\n", "", false, "Error receiving CRC!"},
        {"?CRC of another image", upToCrc + "< =CRC=65535\n", "", false, "Program verification failed!"},
        {"!FIN error", upToCrc + crcAnswer_ + "> !FIN\n< =FIN=ERROR\n", "", false, "Error saving code checksums!"},
        {"a failed !RUN send is ignored", upToCrc + crcAnswer_ + kFinish + "fail\n", "", true,
         "Firmware Update complete. Restarting firmware..."},
        {"from the application, through the bootloader", kActivation,
         kBootloaderHere + kVersion101 + kErase + kProgram + kCrcAsked + crcAnswer_ + kFinish + kRun, true,
         "Verification OK."},
        {"bootloader 1.00 has no ?APP and no !FIN",
         kBootloaderHere + "> ?VER\n< =VER=100\n" + kErase + kProgram + kCrcAsked + crcAnswer_ + kRun, "", true,
         "Found Bootloader Version 1.00"},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = Update(c.device, c.bootloader);
        EXPECT_EQ(outcome.ok, c.ok) << outcome.error << "\n" << outcome.log;
        EXPECT_EQ(outcome.error, c.ok ? "" : kFailed);
        EXPECT_NE(outcome.log.find(c.cause), std::string::npos) << outcome.log;
        // Nothing sent after the wrong answer, and every answer was asked for.
        EXPECT_EQ(outcome.device->failure, "");
        EXPECT_EQ(outcome.device->stepsLeft, 0u) << outcome.device->sent;
        EXPECT_EQ(outcome.bootloader->failure, "");
        EXPECT_EQ(outcome.bootloader->stepsLeft, 0u) << outcome.bootloader->sent;
    }
}

// A file that cannot succeed is refused before the first byte goes to the
// device: the scripted device expects nothing at all.
TEST_F(UpdateTask, AFileThatCannotSucceedSendsNothing) {
    struct Case {
        const char* what;
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"end-of-file record only", ":00000001FF\n",
         "The HEX file holds no code for the device's application: none of its data lies in the application flash "
         "(0x9D006000 to 0x9D03FFFF). Nothing was sent to the device."},
        {"boot flash only", ":020000041FC01B\n:0400000001020304F2\n:00000001FF\n",
         "The HEX file holds no code for the device's application: none of its data lies in the application flash "
         "(0x9D006000 to 0x9D03FFFF). Nothing was sent to the device."},
        {"a wrong checksum in the last data record", std::string(kFirmware).replace(69, 2, "EE"),
         "Error loading HEX file"},
        {"an address outside the window in the middle", ":020000041D00DD\n:0450000001020304A2\n:00000001FF\n",
         "Error loading HEX file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileText(dir_ / "bad.hex", c.text);
        const Outcome outcome = Update("", "", dir_ / "bad.hex");
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.device->sent, "");
        EXPECT_EQ(outcome.device->failure, "");
    }
}

}  // namespace
