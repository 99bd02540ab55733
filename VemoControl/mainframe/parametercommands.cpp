// The main window's parameter commands: the two parameter dialogs and the
// parameter files.
#include <wx/config.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include "dialogs/vemoopparamsdlg.h"
#include "dialogs/vemosystemparametersdlg.h"
#include "mainframe/mainframe.h"
#include "params/parameterfile.h"
#include "device/vemo/systemparameters.h"
#include "util/programnames.h"
#include "util/rootfolder.h"

namespace {

// Config key for the folder last chosen in either parameter file dialog. It becomes the start
// folder the next time.
constexpr const wchar_t* kParamFolderKey = L"LastUsed/ParamFolder";

}  // namespace

// The change button sends a button event; the other three commands come from the menus.
void MainFrame::BindParameterCommands() {
    Bind(wxEVT_MENU, &MainFrame::OnSystemParameters, this, ID_SYSTEM_PARAMETERS);
    Bind(wxEVT_BUTTON, &MainFrame::OnChangeParameters, this, ID_CHANGE_PARAMETERS);
    Bind(wxEVT_MENU, &MainFrame::OnLoadParameters, this, wxID_OPEN);
    Bind(wxEVT_MENU, &MainFrame::OnSaveParameters, this, wxID_SAVEAS);
}

void MainFrame::OnSystemParameters(wxCommandEvent&) {
    if (!session_.IsConnected())
        return;
    // The dialog edits this copy through the pointer. Only on OK is the copy written to the
    // device, so Cancel leaves the device untouched.
    Vemo::SystemParameters parameters = session_.SystemParameters();
    VemoSystemParametersDlg dialog(this, &parameters, parameters.detectorType);
    if (dialog.ShowModal() != wxID_OK)
        return;
    session_.WriteSystemParameters(parameters);
}

void MainFrame::OnChangeParameters(wxCommandEvent&) {
    if (!session_.IsConnected())
        return;
    OpParameters parameters = session_.ChannelParameters();
    VemoOpParamsDlg dialog(this, &parameters, session_.DetectorType(), session_.FirmwareVersion());
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Goes through WriteChannelParameters so the panel is refreshed afterwards, even when the
    // write throws.
    WriteChannelParameters(parameters);
}

void MainFrame::WriteChannelParameters(const OpParameters& parameters) {
    // The panel shows what was taken even when the write fails part way: the
    // values sent before the failure are in force on the device.
    try {
        session_.WriteChannelParameters(parameters);
    } catch (...) {
        UpdateParamsDisplay(session_.ChannelParameters());
        // Rethrows after the refresh, so the caller still sees the failure.
        throw;
    }
    // The panel shows the values the session reads back, not the values passed in.
    UpdateParamsDisplay(session_.ChannelParameters());
}

wxString MainFrame::ChooseParameterFile(bool save) {
    const wxString root = GetRootFolder(kAppName);
    // Get(false) creates no config object, so this may be null. The root folder is then used and
    // the chosen folder is not remembered.
    wxConfigBase* config = wxConfigBase::Get(false);
    const wxString folder = config ? config->Read(kParamFolderKey, root) : root;
    wxFileDialog dialog(this, save ? _("Save Parameters") : _("Load Parameters"), folder, wxEmptyString,
                        _("Parameter Files (*.par)|*.par"),
                        save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return wxString();
    if (config)
        config->Write(kParamFolderKey, dialog.GetDirectory());
    return dialog.GetPath();
}

void MainFrame::SaveParameters(const wxString& path) {
    ParameterFile::Save(path, session_.ChannelParameters());
}

bool MainFrame::LoadParameters(const wxString& path) {
    // Load throws before anything is shown or sent when the file is not
    // accepted as a whole.
    const OpParameters parameters = ParameterFile::Load(path);
    // The file is read before the connection check, so a bad file throws even without a device. A
    // good file with no device returns false and sends nothing.
    if (!session_.IsConnected())
        return false;
    WriteChannelParameters(parameters);
    return true;
}

void MainFrame::OnSaveParameters(wxCommandEvent&) {
    const wxString path = ChooseParameterFile(true);
    if (path.empty())
        return;
    SaveParameters(path);
    // Saving reads the session's parameters, but the success message appears only while a device
    // is connected.
    if (session_.IsConnected())
        wxMessageBox(_("Parameters saved successfully."), GetTitle(), wxOK, this);
}

void MainFrame::OnLoadParameters(wxCommandEvent&) {
    const wxString path = ChooseParameterFile(false);
    if (path.empty())
        return;
    if (LoadParameters(path))
        wxMessageBox(_("Parameters loaded successfully\n\nThe parameters have been loaded and sent to the device. "
                       "The device is now operating with the new parameters."),
                     GetTitle(), wxOK, this);
}
