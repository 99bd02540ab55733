/*
 * Lays out the operational parameters dialog: the editable parameter grid above an OK/Cancel row,
 * with the dialog sized to fit both.
 */
#include "dialogs/vemoopparamsdlggui.h"

#include <wx/sizer.h>

#include "dialogs/dialogbuttons.h"

VemoOpParamsDlgGUI::VemoOpParamsDlgGUI(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title),
      grid_(OpParamGrid::Build(this, OpParamGrid::Mode::Editable, ID_OUTPUT_A, ID_OUTPUT_B)) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Proportion 1 gives the grid any extra height, while the button row keeps its own height.
    sizer->Add(grid_.sizer, 1, wxALL | wxEXPAND, 5);
    sizer->Add(CreateOkCancelButtons(this, okButton_, cancelButton_), 0, wxALL | wxEXPAND, 5);
    SetSizerAndFit(sizer);
}
