#include "dialogs/discoverip.h"

#include <vector>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "dialogs/discoveripresultsdlg.h"
#include "discoverip/discoverip.h"

wxString DiscoverIP(wxWindow* parent, const std::string& deviceTypeName) {
    std::vector<DiscoverResult> results;
    {
        wxBusyCursor busy;
        results = DiscoverDevices(deviceTypeName);
    }
    if (results.empty()) {
        wxMessageBox(NoDeviceFoundText(), parent ? parent->GetLabel() : wxString(), wxOK, parent);
        return wxString();
    }
    DiscoverIPResultsDlg dialog(parent, results);
    return dialog.ShowModal() == wxID_OK ? dialog.SelectedAddress() : wxString();
}
