/*
 * Edits the rate alarm settings through the wxWidgets transfer cycle. TransferDataToWindow fills
 * the controls, and Validate rejects an enabled channel whose level is unreadable or out of range.
 * TransferDataFromWindow then writes a fresh settings object back in one assignment. A level field
 * is editable only while its switch is on.
 */
#include "dialogs/ratealarmsdlg.h"

#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

RateAlarmsDlg::RateAlarmsDlg(wxWindow* parent, Lab::AlarmSettings* settings)
    : RateAlarmsDlgGUI(parent), settings_(settings) {
    for (wxCheckBox* box : enabled_)
        box->Bind(wxEVT_CHECKBOX, &RateAlarmsDlg::OnSwitch, this);
}

bool RateAlarmsDlg::TransferDataToWindow() {
    for (int channel = 0; channel < 2; ++channel) {
        const std::optional<double>& level = settings_->levels.level[channel];
        enabled_[channel]->SetValue(level.has_value());
        // A disabled channel shows an empty field; ChangeValue sets the text without sending a
        // text event.
        level_[channel]->ChangeValue(level ? wxString::Format(wxT("%g"), *level) : wxString());
        level_[channel]->Enable(level.has_value());
    }
    sound_->SetValue(settings_->sound);
    return true;
}

bool RateAlarmsDlg::ReadLevel(int channel, double& level) const {
    const wxString text = level_[channel]->GetValue().Strip(wxString::both);
    // The user's own decimal separator, or a point.
    return (text.ToDouble(&level) || text.ToCDouble(&level)) && Lab::IsValidAlarmLevel(level);
}

bool RateAlarmsDlg::Validate() {
    for (int channel = 0; channel < 2; ++channel) {
        double level = 0;
        if (!enabled_[channel]->GetValue() || ReadLevel(channel, level))
            continue;
        wxMessageBox(wxString::Format(_("The alarm level must be a number above 0 and at most %g cps."),
                                      Lab::kMaxAlarmLevel),
                     GetTitle(), wxOK | wxICON_ERROR, this);
        level_[channel]->SetFocus();
        return false;
    }
    return true;
}

bool RateAlarmsDlg::TransferDataFromWindow() {
    Lab::AlarmSettings settings;
    for (int channel = 0; channel < 2; ++channel) {
        double level = 0;
        // A switched-off channel keeps no level, which turns its alarm off; any text left in its
        // field is dropped.
        if (enabled_[channel]->GetValue() && ReadLevel(channel, level))
            settings.levels.level[channel] = level;
    }
    settings.sound = sound_->GetValue();
    *settings_ = settings;
    return true;
}

void RateAlarmsDlg::OnSwitch(wxCommandEvent&) {
    for (int channel = 0; channel < 2; ++channel)
        level_[channel]->Enable(enabled_[channel]->GetValue());
}
