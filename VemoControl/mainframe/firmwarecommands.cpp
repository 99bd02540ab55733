// The main window's firmware command: the device goes back to the update,
// which talks to the bootloader on its own connection; afterwards the next
// idle event searches for the device again.
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "dialogs/backgroundtaskdlg.h"
#include "dialogs/discoverusbresultsdlg.h"
#include "firmwareupdate/firmwareimage.h"
#include "firmwareupdate/updatedevices.h"
#include "firmwareupdate/updatetaskproc.h"
#include "mainframe/mainframe.h"

void MainFrame::BindFirmwareCommands() {
    Bind(wxEVT_MENU, &MainFrame::OnUpdateFirmware, this, ID_UPDATE_FIRMWARE);
}

// The session's teardown hands the device back first, so that the update is
// its only user. Whatever the update's outcome, the device is searched again,
// but only once the command is over: the modal dialogs' own idle events must
// not start a search while the update still needs the device.
void MainFrame::OnUpdateFirmware(wxCommandEvent&) {
    DropDevice();
    ShowDisconnected();
    try {
        UpdateFirmware();
    } catch (...) {
        initialised_ = false;
        throw;
    }
    initialised_ = false;
}

bool MainFrame::UpdateFirmware() {
    const std::vector<USBDeviceInfo> devices = FindUpdateDevices();
    if (devices.empty()) {
        wxMessageBox(_("No device found!\n\nPlease ensure that the device is powered on and is connected to your "
                       "network."),
                     GetTitle(), wxOK, this);
        return false;
    }
    DiscoverUSBResultsDlg selection(this, devices);
    if (selection.ShowModal() != wxID_OK || selection.GetSelection() < 0)
        return false;
    wxFileDialog files(this, _("Select Firmware"), wxString(), wxString(), _("hex Files (*.hex)|*.hex"),
                       wxFD_OPEN | wxFD_FILE_MUST_EXIST, wxDefaultPosition, wxDefaultSize, "filedlg");
    if (files.ShowModal() != wxID_OK)
        return false;
    // A file that cannot succeed is refused here, with the update's own
    // message, before the device is switched into its bootloader.
    CheckFirmwareFile(files.GetPath());
    UpdateTaskProc task(files.GetPath(), devices[static_cast<size_t>(selection.GetSelection())]);
    return RunBackgroundTask(this, task, _("Updating Firmware"));
}
