#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <wx/string.h>

#include "connect/usbdeviceinfo.h"
#include "firmwareupdate/firmwareimage.h"
#include "session/taskfunction.h"

namespace Connection {
class Conn;
}
class HexManager;

// The waits the device needs: before starting (so that the device the main
// window just released has settled), after "!BLOADER" (its re-enumeration as
// the bootloader) and after "!RUN".
struct UpdateDelays {
    int startMs = 2000;
    int bootloaderMs = 3000;
    int restartMs = 3000;
};

// How the update reaches the device: the selected entry, and the bootloader
// after "!BLOADER" (OpenUpdateDevice and OpenBootloader; tests put scripted
// connections in their place).
struct UpdateLinks {
    std::function<std::unique_ptr<Connection::Conn>(const USBDeviceInfo&)> openDevice;
    std::function<std::unique_ptr<Connection::Conn>()> openBootloader;

    static UpdateLinks Usb();
};

// The firmware update as a background task: switches the device into its
// bootloader if needed, erases the application flash, programs every record
// of the HEX file, compares the device's CRC with the file's, lets the device
// store its checksums and restarts the firmware. It reports its progress and
// what it is doing, and stops between steps on request until it erases the
// flash; from then on a stop request is refused (StopRefusal) and the update
// goes on, since stopping would leave the device without firmware.
//
// The whole file is read and checked (CheckFirmwareImage) before the device
// is touched. Failures: "Error opening HEX file", "Error loading HEX file"
// and the empty-image text as they are; every failure of the device exchange is logged and ends as "Firmware
// update failed\n\nSee the log file for the technical details."; a stop as
// "Firmware update cancelled...". Runs on the worker thread; the device entry
// must outlive the task.
class UpdateTaskProc : public TaskFunction {
public:
    UpdateTaskProc(const wxString& path, const USBDeviceInfo& device, UpdateDelays delays = UpdateDelays(),
                   UpdateLinks links = UpdateLinks::Usb());
    ~UpdateTaskProc() override;

    bool operator()() override;

    // What a stop request is answered once the flash is being erased.
    static wxString StopRefusalText();

private:
    void Update(HexManager& hex, const FirmwareImage& image);
    void EnterBootloader();
    uint16_t CheckBootloader();
    void Erase();
    void Program(HexManager& hex);
    void Verify(const FirmwareImage& image);
    void Restart();
    void LeaveBootloader();
    std::string Query(const std::string& command, uint16_t timeoutMs);
    void Say(const wxString& text);
    // Sleeps in short steps so that a stop request ends the wait.
    void Wait(int ms);
    void StopIfAsked();

    wxString path_;
    const USBDeviceInfo& device_;
    UpdateDelays delays_;
    UpdateLinks links_;
    std::unique_ptr<Connection::Conn> connection_;
    bool bootloaderEntered_ = false;
};
