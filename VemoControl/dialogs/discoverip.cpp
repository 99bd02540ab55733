#include "dialogs/discoverip.h"

#include <vector>
#include <wx/msgdlg.h>
#include <wx/translation.h>

#include "dialogs/backgroundtaskdlg.h"
#include "dialogs/discoveripresultsdlg.h"
#include "discoverip/discoverytask.h"

wxString DiscoverIP(wxWindow* parent, const std::string& deviceTypeName) {
    // On a worker behind the "Please wait" window: its Cancel ends the
    // search with what has answered, however long the networks would keep it.
    DiscoveryTask task(deviceTypeName);
    RunBackgroundTask(parent, task, _("Searching the local networks..."));
    if (task.Failure())
        std::rethrow_exception(task.Failure());
    const std::vector<DiscoverResult>& results = task.Results();
    if (results.empty()) {
        wxMessageBox(NoDeviceFoundText(), parent ? parent->GetLabel() : wxString(), wxOK, parent);
        return wxString();
    }
    DiscoverIPResultsDlg dialog(parent, results);
    return dialog.ShowModal() == wxID_OK ? dialog.SelectedAddress() : wxString();
}
