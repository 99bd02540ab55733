#pragma once

#include <vector>

#include "connect/usbdeviceinfo.h"
#include "dialogs/discoverusbresultsdlggui.h"

class wxListEvent;

// Column 0 of the device list: "VID=3A71, PID=0007".
wxString UsbIdsText(const USBDeviceInfo& entry);

// Which USB device the firmware update talks to: one row per entry, the
// first row selected. OK with no row selected asks for one and stays open.
// The entries must outlive the dialog.
class DiscoverUSBResultsDlg : public DiscoverUSBResultsDlgGUI {
public:
    DiscoverUSBResultsDlg(wxWindow* parent, const std::vector<USBDeviceInfo>& entries);

    // The chosen entry's index after OK; -1 when none is selected.
    int GetSelection() const { return selection_; }

    bool Validate() override;

private:
    void FillList(const std::vector<USBDeviceInfo>& entries);
    void OnSelected(wxListEvent& event);
    void OnDeselected(wxListEvent& event);

    int selection_ = -1;
};
