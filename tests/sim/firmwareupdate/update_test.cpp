#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include "connect/commsettings.h"
#include "firmwareupdate/updatedevices.h"
#include "firmwareupdate/updatetaskproc.h"
#include "hexfiles.h"
#include "logcapture.h"
#include "session/identify.h"
#include "simprocess.h"
#include "tempdir.h"

namespace {

using namespace std::chrono_literals;

const char* kFailed = "Firmware update failed\n\nSee the log file for the technical details.";
// The device's own re-enumeration takes 1000 ms in the simulator; the short
// waits still leave it room, so that these tests run quickly.
const UpdateDelays kShortDelays{0, 1500, 1500};

std::string Hex4(unsigned crc) {
    return "OK crc=" + std::to_string(crc);
}

class FirmwareUpdate : public ::testing::Test {
protected:
    void Start(std::vector<std::string> args = {}) {
        args.insert(args.end(), {"--erase-ms", "200"});
        sim_ = std::make_unique<SimProcess>(args);
        setenv("VEMO_USB_SIM", sim_->UsbSocket().c_str(), 1);
    }
    void TearDown() override { unsetenv("VEMO_USB_SIM"); }

    // Runs the task as the background dialog would; while it runs, `during`
    // is called every 5 ms with the task until it returns true.
    struct Outcome {
        bool ok;
        std::string error;
    };
    Outcome Run(UpdateTaskProc& task, std::function<bool(UpdateTaskProc&)> during = nullptr) {
        auto result = std::async(std::launch::async, [&task] { return task.Run(); });
        while (result.wait_for(5ms) != std::future_status::ready)
            if (during && during(task))
                during = nullptr;
        const bool ok = result.get();
        return {ok, task.ErrorText().utf8_string()};
    }
    Outcome Update(const std::string& file, UpdateDelays delays = kShortDelays,
                   std::function<bool(UpdateTaskProc&)> during = nullptr) {
        const std::vector<USBDeviceInfo> devices = FindUpdateDevices();
        if (devices.size() != 1)
            return {false, "devices found: " + std::to_string(devices.size())};
        UpdateTaskProc task(wxString::FromUTF8(file), devices[0], delays);
        Outcome outcome = Run(task, std::move(during));
        if (outcome.ok) {
            EXPECT_EQ(task.progress, 100);
        }
        return outcome;
    }
    // The application answers again on USB, as the device search finds it.
    void ExpectApplicationBack() {
        CommSettings settings;
        settings.useTCP = false;
        settings.vendorId = 0x3A71;
        settings.productId = 0x000B;
        settings.deviceTypeName = "Vemo";
        const DeviceIdentity identity = IdentifyDevice(settings);
        EXPECT_FALSE(identity.bootloader);
        EXPECT_EQ(identity.type, "VEMO");
    }
    std::string SmallFile(unsigned seed, size_t bytes = 2000) {
        WriteRandom(dir_ / "small.bin", bytes, seed);
        Shell("srec_cat '" + dir_ / "small.bin" + "' -binary -offset 0x1D006000 -o '" + dir_ / "small.hex" +
              "' -intel");
        return dir_ / "small.hex";
    }

    TempDir dir_;
    std::unique_ptr<SimProcess> sim_;
};

TEST_F(FirmwareUpdate, FullWindowFromTheApplicationWithTheDevicesOwnWaits) {
    ASSERT_TRUE(HaveSrecord());
    Start();
    const std::string file = MakeFullWindowHex(dir_.Path(), 11);
    LogCapture log;
    const Outcome outcome = Update(file, UpdateDelays());
    ASSERT_TRUE(outcome.ok) << outcome.error << "\n" << log.All();
    EXPECT_EQ(sim_->Control("flash-crc 0x9d006000 0x3a000"), Hex4(SrecordCrc(file, 0x9D006000, 0x3A000)));
    EXPECT_EQ(sim_->Control("app-status"), "OK 0");  // checksums stored
    for (const char* line : {"Firmware update: Hex file loaded, starting upload...", "Trying to activate bootloader...",
                             "BOOTLOADER", "Found Bootloader Version 1.01", "Firmware code found and validated.",
                             "Flash erasure complete, programming...", "Verification OK.", "Saving checksums....",
                             "Firmware Update complete. Restarting firmware..."})
        EXPECT_TRUE(log.Contains(line)) << line;
    ExpectApplicationBack();
}

// A device whose bootloader enumerates under the second identity: the first
// (0x3A71/0x0007) is not there, the update goes on with 0x04D8/0xE3A9.
TEST_F(FirmwareUpdate, ActivationFallsBackToTheSecondBootloaderIdentity) {
    ASSERT_TRUE(HaveSrecord());
    Start({"--boot-id", "04d8:e3a9"});
    const std::string file = SmallFile(13);
    LogCapture log;
    const Outcome outcome = Update(file);
    ASSERT_TRUE(outcome.ok) << outcome.error << "\n" << log.All();
    EXPECT_TRUE(log.Contains("Trying to activate bootloader...")) << log.All();
    EXPECT_EQ(sim_->Control("flash-crc 0x9d006000 2000"), Hex4(SrecordCrc(file, 0x9D006000, 2000)));
    ExpectApplicationBack();
}

TEST_F(FirmwareUpdate, FullWindowFromTheBootloaderWithoutActivation) {
    ASSERT_TRUE(HaveSrecord());
    Start({"--start-bootloader", "--boot-id", "04d8:e3a9", "--boot-ver", "100"});
    const std::string file = MakeFullWindowHex(dir_.Path(), 12);
    LogCapture log;
    const Outcome outcome = Update(file);
    ASSERT_TRUE(outcome.ok) << outcome.error << "\n" << log.All();
    EXPECT_EQ(sim_->Control("flash-crc 0x9d006000 0x3a000"), Hex4(SrecordCrc(file, 0x9D006000, 0x3A000)));
    EXPECT_FALSE(log.Contains("Trying to activate bootloader..."));
    EXPECT_TRUE(log.Contains("Found Bootloader Version 1.00"));
    EXPECT_FALSE(log.Contains("Firmware code"));     // version 1.00 has no "?APP"
    EXPECT_FALSE(log.Contains("Saving checksums"));  // nor "!FIN"
    EXPECT_EQ(sim_->Control("app-status"), "OK 2");  // so nothing was stored
    ExpectApplicationBack();
}

// Each failure ends with the same text for the user and its cause in the log;
// the device stays in its bootloader and the next update succeeds.
TEST_F(FirmwareUpdate, FailuresAreLoggedAndTheNextUpdateSucceeds) {
    ASSERT_TRUE(HaveSrecord());
    struct Case {
        const char* what;
        const char* fault;      // control command, sent when the task is half way
        const char* cause;      // in the log
    };
    const Case cases[] = {
        {"device refuses a record", "fail-prg 1", "Error programming flash memory!"},
        {"device stops answering", "mute all", "Connection receive timeout error on"},
        {"flash byte corrupted", "corrupt-flash", "Program verification failed!"},
    };
    Start();
    // Large enough that the second half of programming outlasts a fault's
    // control command on a busy machine.
    const std::string file = SmallFile(21, 16000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        const Outcome failed = Update(file, kShortDelays, [&](UpdateTaskProc& task) {
            if (task.progress < 50)
                return false;
            EXPECT_EQ(sim_->Control(c.fault).substr(0, 2), "OK");
            return true;
        });
        EXPECT_FALSE(failed.ok);
        EXPECT_EQ(failed.error, kFailed);
        EXPECT_TRUE(log.Contains(c.cause)) << log.All();
        sim_->Control("resume");
        const Outcome again = Update(file);
        EXPECT_TRUE(again.ok) << again.error << "\n" << log.All();
        ExpectApplicationBack();
    }
}

// A blank line in the middle of a valid file is skipped, as the image build
// skips it: the whole file is programmed and verifies.
TEST_F(FirmwareUpdate, BlankLinesAreSkippedNotTheEndOfProgramming) {
    ASSERT_TRUE(HaveSrecord());
    Start({"--start-bootloader"});
    const std::string file = SmallFile(31);
    Shell("sed -i '10a\\\\' '" + file + "'");
    ASSERT_EQ(Shell("grep -c '^$' '" + file + "'"), "1\n");
    LogCapture log;
    const Outcome outcome = Update(file);
    EXPECT_TRUE(outcome.ok) << outcome.error << "\n" << log.All();
    EXPECT_EQ(sim_->Control("flash-crc 0x9d006000 2000"), Hex4(SrecordCrc(file, 0x9D006000, 2000)));
}

TEST_F(FirmwareUpdate, FileErrorsEndTheTaskBeforeTheDeviceIsTouched) {
    Start();
    WriteFileText(dir_ / "bad.hex", ":020000041D00DD\nnot a record\n");
    struct Case {
        std::string file;
        const char* error;
    };
    const Case cases[] = {{dir_ / "bad.hex", "Error loading HEX file"},
                          {dir_ / "missing.hex", "Error opening HEX file"}};
    for (const Case& c : cases) {
        const Outcome outcome = Update(c.file);
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(sim_->Control("status").find("OK mode=application"), 0u) << sim_->Control("status");
    }
}

TEST_F(FirmwareUpdate, AnIdentityOutsideTheTableIsNoBootloader) {
    ASSERT_TRUE(HaveSrecord());
    Start();
    const std::string file = SmallFile(51);
    const USBDeviceInfo stranger{0x1234, 0x5678, "Other", "", "sim:1-1:vid_3a71&pid_000b"};
    LogCapture log;
    UpdateTaskProc task(wxString::FromUTF8(file), stranger, kShortDelays);
    const Outcome outcome = Run(task);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, kFailed);
    EXPECT_TRUE(log.Contains("No bootloader device found!")) << log.All();
    EXPECT_EQ(sim_->Control("status").find("OK mode=application"), 0u);
}

// Once "!ERS" has gone out, stopping would leave the device without
// firmware: a stop request while the records are programmed is answered with
// the reason and the update goes on to its end.
TEST_F(FirmwareUpdate, AStopRequestAfterTheEraseIsRefusedAndTheUpdateEnds) {
    ASSERT_TRUE(HaveSrecord());
    Start({"--start-bootloader"});
    const std::string file = SmallFile(41);
    LogCapture log;
    wxString messageSeen;
    wxString refusal;
    const Outcome outcome = Update(file, kShortDelays, [&](UpdateTaskProc& task) {
        if (task.progress < 30)
            return false;
        messageSeen = task.Message();
        task.RequestStop();
        refusal = task.StopRefusal();
        return true;
    });
    EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_TRUE(messageSeen.StartsWith("Programming record ")) << messageSeen;
    // 2000 bytes in 63 records of 32, an address record and the end record.
    EXPECT_TRUE(messageSeen.EndsWith(" of 65")) << messageSeen;
    EXPECT_EQ(refusal, "The update cannot be stopped now: the flash memory is being erased and programmed. Stopping "
                       "would leave the device without firmware, so the update goes on to its end.");
    EXPECT_FALSE(log.Contains("Firmware update cancelled by the user.")) << log.All();
    EXPECT_EQ(sim_->Control("flash-crc 0x9d006000 0x7d0"), Hex4(SrecordCrc(file, 0x9D006000, 0x7D0)));
    EXPECT_EQ(sim_->Control("app-status"), "OK 0");
}

// Before the erase a stop leaves the firmware as it was; a device the update
// had switched into its bootloader is sent back to its application.
TEST_F(FirmwareUpdate, AStopRequestBeforeTheEraseCancelsAndTheDeviceKeepsItsFirmware) {
    ASSERT_TRUE(HaveSrecord());
    Start();
    const std::string file = SmallFile(42);
    const std::string factory = sim_->Control("flash-crc 0x9d006000 0x18000");
    LogCapture log;
    const Outcome stopped = Update(file, kShortDelays, [&](UpdateTaskProc& task) {
        if (!task.Message().StartsWith("Starting the bootloader"))
            return false;
        task.RequestStop();
        EXPECT_EQ(task.StopRefusal(), "");
        return true;
    });
    EXPECT_FALSE(stopped.ok);
    EXPECT_EQ(stopped.error, "Firmware update cancelled.\n\nThe flash memory was not erased: the device keeps its "
                             "firmware.");
    EXPECT_TRUE(log.Contains("Firmware update cancelled by the user."));
    EXPECT_EQ(sim_->Control("flash-crc 0x9d006000 0x18000"), factory);
    EXPECT_EQ(sim_->Control("app-status"), "OK 0");
    std::this_thread::sleep_for(1500ms);  // the application's start after "!RUN"
    EXPECT_EQ(sim_->Control("status").find("OK mode=application"), 0u) << sim_->Control("status");
    EXPECT_TRUE(Update(file).ok);
}

}  // namespace
