#include "firmwareupdate/updatetaskproc.h"

#include <chrono>
#include <stdexcept>
#include <thread>
#include <wx/translation.h>

#include "connect/conn.h"
#include "firmwareupdate/bootloaderquery.h"
#include "firmwareupdate/hexmanager.h"
#include "firmwareupdate/updatedevices.h"
#include "util/exceptiontext.h"
#include "util/log.h"
#include "util/wruntimeerror.h"

#define UPDATE_LOG VEMO_LOG("firmwareupdate", "UpdateTaskProc::operator ()")

namespace {

constexpr uint16_t kQueryMs = 1000;
constexpr uint16_t kEraseMs = 5000;
constexpr uint16_t kFirstVersionWithStatus = 101;  // "?APP" and "!FIN" exist from 1.01 on
constexpr int kWaitStepMs = 50;
const char* const kBootloaderAnswer = "BOOTLOADER";

// The user's stop: not a failure of the device exchange, so it is not wrapped.
class Stopped : public wruntime_error {
public:
    Stopped()
        : wruntime_error(_("Firmware update cancelled.\n\nThe flash memory was not erased: the device keeps its "
                           "firmware.")) {}
};

struct AppStatus {
    int value;
    const char* logged;
};
constexpr AppStatus kAppStatuses[] = {
    {0, "Firmware code found and validated."},
    {1, "Firmware code memory is empty."},
    {2, "Firmware code found, but invalid checksum detected!"},
    {3, "Firmware code status unknown!"},
};

void Fail(const char* text) {
    throw std::runtime_error(text);
}

std::string Hex(uint32_t value) {
    return wxString::Format("%x", value).ToStdString();
}

}  // namespace

wxString UpdateTaskProc::StopRefusalText() {
    return _("The update cannot be stopped now: the flash memory is being erased and programmed. Stopping would "
             "leave the device without firmware, so the update goes on to its end.");
}

UpdateLinks UpdateLinks::Usb() {
    return UpdateLinks{OpenUpdateDevice, OpenBootloader};
}

UpdateTaskProc::UpdateTaskProc(const wxString& path, const USBDeviceInfo& device, UpdateDelays delays,
                               UpdateLinks links)
    : path_(path), device_(device), delays_(delays), links_(std::move(links)) {
    showProgress = true;
    canStop = true;
}

UpdateTaskProc::~UpdateTaskProc() = default;

bool UpdateTaskProc::operator()() {
    // A file that cannot succeed must fail before the bootloader erases the
    // flash, not half way through programming it.
    HexManager hex(path_);
    const FirmwareImage image = CheckFirmwareImage(hex);
    UPDATE_LOG("Firmware update: Hex file loaded, starting upload...");
    Say(_("Waiting for the device..."));
    Wait(delays_.startMs);
    try {
        Update(hex, image);
    } catch (const Stopped&) {
        LeaveBootloader();
        connection_.reset();
        UPDATE_LOG("Firmware update cancelled by the user.");
        throw;
    } catch (...) {
        connection_.reset();
        UPDATE_LOG("%s", CurrentExceptionText("%s"));
        throw wruntime_error(_("Firmware update failed\n\nSee the log file for the technical details."));
    }
    Say(_("Restarting the firmware..."));
    connection_.reset();
    // The update is complete: a stop request no longer changes anything.
    std::this_thread::sleep_for(std::chrono::milliseconds(delays_.restartMs));
    return true;
}

void UpdateTaskProc::Update(HexManager& hex, const FirmwareImage& image) {
    Say(_("Connecting to the device..."));
    connection_ = links_.openDevice(device_);
    UPDATE_LOG("Connection established for %s.", connection_->GetName());
    const std::string answer = Query("?DEV", kQueryMs);
    UPDATE_LOG("%s", answer);
    if (answer != kBootloaderAnswer) {
        EnterBootloader();
        bootloaderEntered_ = true;
    }
    const uint16_t version = CheckBootloader();
    StopIfAsked();
    Erase();
    Program(hex);
    Verify(image);
    if (version >= kFirstVersionWithStatus) {
        Say(_("Saving checksums..."));
        UPDATE_LOG("Saving checksums....");
        if (Query("!FIN", kQueryMs) != "OK")
            Fail("Error saving code checksums!");
    }
    Restart();
}

void UpdateTaskProc::EnterBootloader() {
    Say(_("Starting the bootloader..."));
    UPDATE_LOG("Trying to activate bootloader...");
    connection_->Send("!BLOADER\n", 9);
    connection_.reset();
    // Not cut short by a stop: the device is on its way into the bootloader,
    // and only a connection to it can send it back (LeaveBootloader).
    std::this_thread::sleep_for(std::chrono::milliseconds(delays_.bootloaderMs));
    connection_ = links_.openBootloader();
    const std::string answer = Query("?DEV", kQueryMs);
    UPDATE_LOG("%s", answer);
    if (answer != kBootloaderAnswer)
        Fail("No bootloader firmware detected!");
}

// Returns the bootloader's version; the application's state in flash is only
// logged, it does not change the course of the update.
uint16_t UpdateTaskProc::CheckBootloader() {
    const std::optional<uint16_t> version = ParseDecimalU16(Query("?VER", kQueryMs));
    if (!version)
        Fail("Error receiving bootloader version!");
    UPDATE_LOG("Found Bootloader Version %d.%02d", *version / 100, *version % 100);
    if (*version < kFirstVersionWithStatus)
        return *version;
    const std::string answer = Query("?APP", kQueryMs);
    long status = 0;
    if (!wxString(answer).ToLong(&status))
        Fail("Error receiving firmware status!");
    if (status == 3)
        UPDATE_LOG("%s", answer);
    for (const AppStatus& s : kAppStatuses)
        if (s.value == status)
            UPDATE_LOG("%s", s.logged);
    return *version;
}

void UpdateTaskProc::Erase() {
    Say(_("Erasing the flash memory..."));
    UPDATE_LOG("Erasing Flash memory...");
    // From the erase on, stopping would leave the device without firmware;
    // only a failure ends the update early.
    RefuseStops(StopRefusalText());
    if (Query("!ERS", kEraseMs) != "OK")
        Fail("Error erasing flash memory!");
    UPDATE_LOG("Flash erasure complete, programming...");
}

// Empty lines are skipped, as validation and the image build skip them:
// stopping there would leave the rest of a valid file unprogrammed.
void UpdateTaskProc::Program(HexManager& hex) {
    hex.Rewind();
    char line[HexManager::kLineBufferSize];
    const int total = hex.RecordCount();
    int record = 0;
    std::string command = "!PRG ";
    while (!hex.AtEnd()) {
        const uint16_t n = hex.ReadLine(line, sizeof line);
        if (n == 0)
            continue;
        StopIfAsked();
        Say(wxString::Format(_("Programming record %d of %d"), ++record, total));
        command.replace(5, std::string::npos, line + 1, n - (line[n - 1] == '\n' ? 2 : 1));
        if (Query(command, kQueryMs) != "OK")
            Fail("Error programming flash memory!");
        progress = static_cast<int>(hex.Position() * 100.0 / hex.FileLength() + 0.5);
    }
}

// The image was built from the file before anything was sent; the programming
// pass sent that same file.
void UpdateTaskProc::Verify(const FirmwareImage& image) {
    Say(_("Verifying..."));
    UPDATE_LOG("Programming complete, verifying...");
    const std::optional<uint16_t> deviceCrc =
        ParseDecimalU16(Query("?CRC " + Hex(image.start) + "," + Hex(image.length), kQueryMs));
    if (!deviceCrc)
        Fail("Error receiving CRC!");
    if (*deviceCrc != image.crc)
        Fail("Program verification failed!");
    UPDATE_LOG("Verification OK.");
}

// A stop before the erase: the device this update switched into its
// bootloader still has its firmware and goes back to it.
void UpdateTaskProc::LeaveBootloader() {
    if (!connection_ || !bootloaderEntered_)
        return;
    UPDATE_LOG("Restarting the firmware, which was not changed...");
    try {
        connection_->Send("!RUN\n", 5);
    } catch (const Connection::Exception&) {
    }
}

// The device leaves at once; it may be gone before the send completes.
void UpdateTaskProc::Restart() {
    UPDATE_LOG("Firmware Update complete. Restarting firmware...");
    try {
        connection_->Send("!RUN\n", 5);
    } catch (const Connection::Exception&) {
    }
}

std::string UpdateTaskProc::Query(const std::string& command, uint16_t timeoutMs) {
    return QueryBootloader(*connection_, command, timeoutMs);
}

void UpdateTaskProc::Say(const wxString& text) {
    SetMessage(text);
}

void UpdateTaskProc::Wait(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        StopIfAsked();
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            std::chrono::milliseconds(kWaitStepMs), end - std::chrono::steady_clock::now()));
    }
}

void UpdateTaskProc::StopIfAsked() {
    if (StopRequested() && StopRefusal().empty())
        throw Stopped();
}
