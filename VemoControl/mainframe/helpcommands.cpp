// The main window's help menu and language command: the about box, the help
// contents and the language dialog.
#include <wx/filename.h>
#include <wx/intl.h>

#include "device/vemo/box.h"
#include "dialogs/aboutdlg.h"
#include "dialogs/changelanguagedialog.h"
#include "help/showhelp.h"
#include "mainframe/mainframe.h"
#include "util/platformpaths.h"

namespace {

bool FileExists(const wxString& path) {
    return wxFileName::FileExists(path);
}

}  // namespace

void MainFrame::BindHelpCommands() {
    Bind(wxEVT_MENU, &MainFrame::OnAbout, this, wxID_ABOUT);
    Bind(wxEVT_MENU, &MainFrame::OnHelpContents, this, wxID_HELP);
    Bind(wxEVT_MENU, &MainFrame::OnChangeLanguage, this, ID_CHANGE_LANGUAGE);
}

// The help speaks the language the program runs in; a language without a
// help file of its own gets the English one.
void MainFrame::CreateHelp() {
    const wxLocale* locale = wxGetLocale();
    const wxString language = locale ? locale->GetCanonicalName() : wxString();
    CreateHelpController(this, HelpFilePath(PlatformPaths::ProgramDataFolder(), language, FileExists));
}

void MainFrame::OnAbout(wxCommandEvent&) {
    wxString info = _("No communication to device");
    if (Vemo::Box* device = GetDevice())
        info = _("Device") + ": " + device->GetDescription() + "\n" + _("Detector") + ": " +
               device->GetDetectorDescription();
    AboutDlg dialog(this, info);
    dialog.ShowModal();
}

void MainFrame::OnHelpContents(wxCommandEvent&) {
    ShowHelp(wxString(), this);
}

void MainFrame::OnChangeLanguage(wxCommandEvent&) {
    ChangeLanguage(this);
}
