/*
 * Keeps the isotope choice and the energy field consistent. A named isotope writes its energy into
 * energy_ and into the field, then disables the field. "other" enables the field, whose validator
 * is bound to energy_, so the typed value is checked against kCalibrationEnergyLimit.
 */
#include "dialogs/energycaldlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "procedures/energycalibration.h"
#include "validators/limitvalidators.h"

namespace {

// The entry of the energy: a named isotope, else "other" after them.
int IsotopeIndex(int energy) {
    const std::vector<CalibrationIsotope>& isotopes = CalibrationIsotopes();
    for (size_t i = 0; i < isotopes.size(); ++i)
        if (isotopes[i].energy == energy)
            return static_cast<int>(i);
    // An index just past the isotopes selects the "other" entry appended after them. For example,
    // with two isotopes, an energy matching neither gives 2.
    return static_cast<int>(isotopes.size());
}

}  // namespace

EnergyCalDlg::EnergyCalDlg(wxWindow* parent, int energy)
    : EnergyCalDlgGUI(parent, _("Energy Calibration")), energy_(energy) {
    energyText_->SetValidator(WholeValidator(kCalibrationEnergyLimit, 0, &energy_));
    isotopeChoice_->SetSelection(IsotopeIndex(energy));
    // The field can be edited only when the energy matches no named isotope.
    energyText_->Enable(IsotopeIndex(energy) == static_cast<int>(CalibrationIsotopes().size()));
    isotopeChoice_->Bind(wxEVT_CHOICE, &EnergyCalDlg::OnIsotope, this);
    okButton_->SetDefault();
    Fit();
}

void EnergyCalDlg::SelectIsotope(int index) {
    const std::vector<CalibrationIsotope>& isotopes = CalibrationIsotopes();
    if (index >= 0 && index < static_cast<int>(isotopes.size())) {
        energy_ = isotopes[index].energy;
        // ChangeValue updates the shown text without sending a text event.
        energyText_->ChangeValue(wxString::Format(wxT("%d"), energy_));
        energyText_->Disable();
        return;
    }
    // "other": the text stays as it is, to be edited.
    energyText_->Enable();
}

void EnergyCalDlg::OnIsotope(wxCommandEvent& event) {
    SelectIsotope(event.GetSelection());
}
