/*
 * Lays out the language dialog as one column: a prompt, a single-selection list, and a standard
 * row of OK, Cancel and Help in the platform's order. The list has proportion 1, so it takes all
 * the extra height. OK is the default button, so Enter accepts.
 */
#include "dialogs/changelanguagedialoggui.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

ChangeLanguageDialogGUI::ChangeLanguageDialogGUI(wxWindow* parent, const wxString& title, const wxSize& size)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, size) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, _("Please select a language:")), 0, wxALL, 5);
    languages_ = new wxListBox(this, ID_LANGUAGES, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE,
                               wxDefaultValidator, "languages");
    sizer->Add(languages_, 1, wxLEFT | wxRIGHT | wxEXPAND, 5);
    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(this, wxID_OK);
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->AddButton(new wxButton(this, wxID_HELP));
    // Realize arranges the buttons in the platform's order, so it must come after every AddButton.
    buttons->Realize();
    sizer->Add(buttons, 0, wxALL | wxEXPAND, 5);
    SetSizer(sizer);
}
