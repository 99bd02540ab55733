/*
 * Lays out the isotope dialog: a two-by-two grid of label and control for the isotope and its
 * energy, above the OK/Cancel row. The choice lists CalibrationIsotopes in their order followed by
 * "other". So an index equal to their count means "other", which the derived dialog relies on.
 */
#include "dialogs/energycaldlggui.h"

#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "dialogs/dialogbuttons.h"
#include "procedures/energycalibration.h"

EnergyCalDlgGUI::EnergyCalDlgGUI(wxWindow* parent, const wxString& title) : wxDialog(parent, wxID_ANY, title) {
    // Two rows and two columns, with 3 px between rows and 5 px between columns.
    auto* grid = new wxFlexGridSizer(2, 2, 3, 5);
    grid->Add(new wxStaticText(this, wxID_ANY, _("Calibration Isotope:")), 0, wxALIGN_CENTER_VERTICAL);
    isotopeChoice_ = new wxChoice(this, ID_ISOTOPE);
    for (const CalibrationIsotope& isotope : CalibrationIsotopes())
        isotopeChoice_->Append(wxString::FromUTF8(isotope.name));
    isotopeChoice_->Append(_("other"));
    grid->Add(isotopeChoice_, 0, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, _("Energy [keV]:")), 0, wxALIGN_CENTER_VERTICAL);
    energyText_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, wxT("energy"));
    // Gives the energy field a fixed minimum width of 60 px.
    energyText_->SetMinSize(wxSize(60, -1));
    grid->Add(energyText_, 0, wxEXPAND);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxALL | wxEXPAND, 5);
    sizer->Add(CreateOkCancelButtons(this, okButton_, cancelButton_), 0, wxALL | wxEXPAND, 5);
    SetSizerAndFit(sizer);
}
