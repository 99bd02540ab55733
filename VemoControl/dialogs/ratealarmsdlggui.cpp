/*
 * Lays out the rate alarm dialog as a three-column grid. Each channel gets a switch, a level field
 * and the unit. The sound switch and the OK and Cancel row come below the grid.
 */
#include "dialogs/ratealarmsdlggui.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "dialogs/dialogbuttons.h"

RateAlarmsDlgGUI::RateAlarmsDlgGUI(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Rate Alarms"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
    // Three columns with 6-pixel gaps, so each channel's three controls fill one row.
    auto* grid = new wxFlexGridSizer(3, 6, 6);
    const wxString labels[2] = {_("Alarm on channel A at or above"), _("Alarm on channel B at or above")};
    const wxString names[2] = {wxT("A"), wxT("B")};
    for (int channel = 0; channel < 2; ++channel) {
        // Each name ends in the channel letter, giving alarmOnA and alarmOnB, alarmLevelA and
        // alarmLevelB.
        enabled_[channel] = new wxCheckBox(this, wxID_ANY, labels[channel], wxDefaultPosition, wxDefaultSize, 0,
                                           wxDefaultValidator, wxT("alarmOn") + names[channel]);
        level_[channel] = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                         wxDefaultValidator, wxT("alarmLevel") + names[channel]);
        grid->Add(enabled_[channel], 0, wxALIGN_CENTRE_VERTICAL);
        grid->Add(level_[channel], 0, wxALIGN_CENTRE_VERTICAL);
        grid->Add(new wxStaticText(this, wxID_ANY, wxT("cps")), 0, wxALIGN_CENTRE_VERTICAL);
    }
    sound_ = new wxCheckBox(this, wxID_ANY, _("Sound when an alarm starts"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, wxT("alarmSound"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL, 12);
    sizer->Add(sound_, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
    sizer->Add(CreateOkCancelButtons(this, ok_, cancel_), 0, wxEXPAND | wxALL, 8);
    // The dialog is sized to its contents once; it has no resize border.
    SetSizerAndFit(sizer);
}
