#pragma once

#include <wx/dialog.h>

class wxListBox;

// Layout of the language dialog: a prompt, the list of languages (window
// name "languages") and OK, Cancel and Help.
class ChangeLanguageDialogGUI : public wxDialog {
public:
    enum { ID_LANGUAGES = 10000 };

    ChangeLanguageDialogGUI(wxWindow* parent, const wxString& title, const wxSize& size);

protected:
    wxListBox* languages_ = nullptr;
};
