#pragma once

#include "dialogs/energycaldlggui.h"

class wxCommandEvent;

// Asks for the calibration isotope: a named one fixes the energy, "other"
// lets the user type it (checked against the core's calibration range).
class EnergyCalDlg : public EnergyCalDlgGUI {
public:
    EnergyCalDlg(wxWindow* parent, int energy);

    // After wxID_OK: the chosen energy in keV.
    int Energy() const { return energy_; }

private:
    void SelectIsotope(int index);
    void OnIsotope(wxCommandEvent& event);

    int energy_;
};
