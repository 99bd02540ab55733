/*
 * Fills the language dialog from the names of a language list and runs the whole command.
 * ChangeLanguage reads the current code from the configuration, with "en" as the default. It
 * builds the list from languages.xml with that code, shows the dialog modally and stores the
 * chosen code. The dialog's index is used directly as an index into list.codes, so names and codes
 * must be in the same order.
 */
#include "dialogs/changelanguagedialog.h"

#include <wx/config.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>

#include "app/languagelist.h"
#include "help/showhelp.h"
#include "util/platformpaths.h"
#include "util/programnames.h"

ChangeLanguageDialog::ChangeLanguageDialog(wxWindow* parent, const std::vector<wxString>& names, int preselected)
    : ChangeLanguageDialogGUI(parent, _("Change Language"), wxSize(294, 168)) {
    for (const wxString& name : names)
        languages_->Append(name);
    // An index outside the names, such as -1, leaves no row selected, so GetSelection can still
    // return -1 after OK.
    if (preselected >= 0 && preselected < static_cast<int>(names.size()))
        languages_->SetSelection(preselected);
    Bind(wxEVT_LISTBOX_DCLICK, &ChangeLanguageDialog::OnDoubleClick, this, ID_LANGUAGES);
    Bind(wxEVT_BUTTON, &ChangeLanguageDialog::OnHelp, this, wxID_HELP);
    if (wxWindow* ok = FindWindow(wxID_OK))
        ok->SetFocus();
    SetAffirmativeId(wxID_OK);
    Fit();
    CentreOnParent();
}

int ChangeLanguageDialog::GetSelection() const {
    return languages_->GetSelection();
}

// Ends the dialog directly with OK's code, without the validation and transfer that the OK button
// would run.
void ChangeLanguageDialog::OnDoubleClick(wxCommandEvent&) {
    EndModal(wxID_OK);
}

void ChangeLanguageDialog::OnHelp(wxCommandEvent&) {
    ShowHelp("ChangeLanguagedialogbox", this);
}

void ChangeLanguage(wxWindow* parent) {
    // Get(false) creates no configuration object. With none, the current language counts as "en"
    // and the choice is not stored.
    wxConfigBase* config = wxConfigBase::Get(false);
    wxString current = "en";
    if (config)
        config->Read("LastUsed/Language", &current);
    const LanguageList list = ReadLanguageList(PlatformPaths::ProgramDataFolder() + "languages.xml", current);
    ChangeLanguageDialog dialog(parent, list.names, list.preselected);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const int selected = dialog.GetSelection();
    // OK with no row selected changes nothing.
    if (selected < 0)
        return;
    if (config) {
        config->Write("LastUsed/Language", list.codes[selected]);
        // Writes the choice out at once, so it is there at the next start even if the program does
        // not end normally.
        config->Flush();
    }
    wxMessageBox(_("New language will be used on next start of the application."), kAppName, wxOK, parent);
}
