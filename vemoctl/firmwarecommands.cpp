// vemoctl hex FILE / flash FILE: the firmware image as the update sees it,
// and the update itself through the device's USB bootloader.
#include <wx/log.h>
#include <wx/translation.h>

#include "commands.h"
#include "console.h"
#include "firmwareupdate/firmwareimage.h"
#include "firmwareupdate/hexmanager.h"
#include "firmwareupdate/updatedevices.h"
#include "firmwareupdate/updatetaskproc.h"
#include "taskrunner.h"
#include "util/wruntimeerror.h"

namespace {

wxString HexSummary() {
    return _("start address, length and CRC-16 of a firmware file's image");
}

wxString FlashSummary() {
    return _("update the device firmware from an Intel HEX file over USB");
}

void DescribeFile(wxCmdLineParser& parser) {
    parser.AddParam(_("FILE"), wxCMD_LINE_VAL_STRING);
}

void DescribeFlash(wxCmdLineParser& parser) {
    parser.AddOption("", "device", _("number of the device in the list of USB devices; needed when there are several"),
                     wxCMD_LINE_VAL_NUMBER);
    DescribeFile(parser);
}


// The tool keeps no log file: while it lives, the last log record (the
// technical cause of a failed update) is kept to be shown below the failure.
// With --verbose the records go to standard error as they come instead.
class LastRecord : public wxLog {
public:
    explicit LastRecord(bool active) : previous_(active ? wxLog::SetActiveTarget(this) : nullptr), active_(active) {}
    ~LastRecord() override {
        if (active_)
            wxLog::SetActiveTarget(previous_);
    }
    // The worker's records wait for the main thread; collect them first.
    wxString Cause() {
        wxLog::FlushActive();
        return text_.empty() ? wxString() : "\n" + text_;
    }

protected:
    void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override { text_ = message; }

private:
    wxLog* previous_;
    bool active_;
    wxString text_;
};

// The file as flash checks it: what flash refuses, hex refuses with the same
// text (and its cause), so a script can check a file before an update.
int RunHex(const GlobalOptions& options, const wxCmdLineParser& parser) {
    LastRecord last(!options.verbose);
    FirmwareImage image;
    try {
        image = CheckFirmwareFile(parser.GetParam(0));
    } catch (const std::exception& e) {
        throw wruntime_error(wruntime_error::FromWhat(e) + last.Cause());
    }
    Console::Out(wxString::Format("start: 0x%08X\nlength: 0x%X\ncrc: 0x%04X\n", image.start, image.length, image.crc));
    return kExitOk;
}

wxString DeviceList(const std::vector<USBDeviceInfo>& devices) {
    wxString text;
    for (size_t i = 0; i < devices.size(); ++i)
        text += wxString::Format("  %d  VID=%04X, PID=%04X  %s\n", static_cast<int>(i + 1), devices[i].vendorId,
                                 devices[i].productId, devices[i].productName);
    return text;
}

// As the window makes the user pick from its list, several devices need
// --device: the update must not go to whichever enumerates first.
const USBDeviceInfo& ChooseDevice(const std::vector<USBDeviceInfo>& devices, const wxCmdLineParser& parser) {
    if (devices.empty())
        throw wruntime_error(_("No device found!\n\nPlease ensure that the device is powered on and is connected "
                               "to your network."));
    long number = 1;
    if (!parser.Found("device", &number) && devices.size() > 1)
        throw UsageError(wxString::Format(_("There are %d USB devices: name the one to update with --device N."),
                                          static_cast<int>(devices.size())) +
                         "\n" + DeviceList(devices));
    if (number < 1 || static_cast<size_t>(number) > devices.size())
        throw UsageError(wxString::Format(_("There are %d USB devices: --device must name one of them."),
                                          static_cast<int>(devices.size())));
    return devices[static_cast<size_t>(number - 1)];
}

int RunFlash(const GlobalOptions& options, const wxCmdLineParser& parser) {
    LastRecord last(!options.verbose);
    try {
        // The file first: one that cannot succeed is refused before a device
        // is even looked for, let alone switched into its bootloader.
        CheckFirmwareFile(parser.GetParam(0));
    } catch (const std::exception& e) {
        throw wruntime_error(wruntime_error::FromWhat(e) + last.Cause());
    }
    const std::vector<USBDeviceInfo> devices = FindUpdateDevices();
    const USBDeviceInfo& device = ChooseDevice(devices, parser);
    UpdateTaskProc task(parser.GetParam(0), device);
    try {
        RunTaskWithProgress(task, _("Updating Firmware"));
    } catch (const std::exception& e) {
        throw wruntime_error(wruntime_error::FromWhat(e) + last.Cause());
    }
    Console::Out(_("Firmware update complete.") + "\n");
    return kExitOk;
}

}  // namespace

const Command& HexCommand() {
    static const Command command{"hex", HexSummary, DescribeFile, RunHex};
    return command;
}

const Command& FlashCommand() {
    static const Command command{"flash", FlashSummary, DescribeFlash, RunFlash};
    return command;
}
