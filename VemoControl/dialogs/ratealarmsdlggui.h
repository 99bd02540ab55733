#pragma once

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxTextCtrl;

// Layout of the rate alarm settings: per channel a switch and a level in
// cps, and whether an alarm sounds. Controls carry names ("alarmOnA",
// "alarmLevelA", "alarmSound") for tests.
class RateAlarmsDlgGUI : public wxDialog {
public:
    explicit RateAlarmsDlgGUI(wxWindow* parent);

protected:
    wxCheckBox* enabled_[2] = {nullptr, nullptr};
    wxTextCtrl* level_[2] = {nullptr, nullptr};
    wxCheckBox* sound_ = nullptr;
    wxButton* ok_ = nullptr;
    wxButton* cancel_ = nullptr;
};
