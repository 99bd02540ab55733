/*
 * Lays out the results dialog as one column: a prompt, a single-selection report list that takes
 * the spare height, and the OK/Cancel row, which stores okButton_ and cancelButton_. The list has
 * no columns here; the derived dialog adds them.
 */
#include "dialogs/discoveripresultsdlggui.h"

#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "dialogs/dialogbuttons.h"

DiscoverIPResultsDlgGUI::DiscoverIPResultsDlgGUI(wxWindow* parent, const wxString& title, const wxSize& size)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, size) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY,
                                _("The following addresses have been found. Please select one and click OK.")),
               0, wxALL, 5);
    results_ = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL,
                              wxDefaultValidator, "results");
    sizer->Add(results_, 1, wxLEFT | wxRIGHT | wxEXPAND, 5);
    sizer->Add(CreateOkCancelButtons(this, okButton_, cancelButton_), 0, wxALL | wxEXPAND, 5);
    SetSizer(sizer);
}
