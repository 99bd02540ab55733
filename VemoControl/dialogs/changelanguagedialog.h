#pragma once

#include <vector>

#include "dialogs/changelanguagedialoggui.h"

// The language dialog: a double click on a language chooses it as OK does;
// Help shows the dialog's help page.
class ChangeLanguageDialog : public ChangeLanguageDialogGUI {
public:
    ChangeLanguageDialog(wxWindow* parent, const std::vector<wxString>& names, int preselected);
    // The selected entry, or -1.
    int GetSelection() const;

private:
    void OnDoubleClick(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
};

// The whole "Change Language..." command: the dialog over languages.xml in
// the program's folder; the choice goes to "LastUsed/Language" and counts
// from the next start.
void ChangeLanguage(wxWindow* parent);
