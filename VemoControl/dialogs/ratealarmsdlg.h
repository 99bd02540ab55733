#pragma once

#include "dialogs/ratealarmsdlggui.h"
#include "lab/ratealarm.h"

// The rate alarm settings: a level per channel (the core's rule, as
// vemoctl's --alarm) and the sound switch. A cancelled dialog leaves the
// settings untouched.
class RateAlarmsDlg : public RateAlarmsDlgGUI {
public:
    RateAlarmsDlg(wxWindow* parent, Lab::AlarmSettings* settings);

    bool TransferDataToWindow() override;
    bool Validate() override;
    bool TransferDataFromWindow() override;

private:
    void OnSwitch(wxCommandEvent& event);
    bool ReadLevel(int channel, double& level) const;

    Lab::AlarmSettings* settings_;
};
