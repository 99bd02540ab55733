#pragma once

#include "dialogs/vemoopparamsdlggui.h"
#include "device/opparameters.h"

class wxCommandEvent;

// Edits the caller's copy of the operational parameters. The detector type
// decides whether the rows are counting channels with output boxes or the
// two analog outputs, and whether the energy window is shown; the firmware
// version decides the ranges of smoothing and output range.
class VemoOpParamsDlg : public VemoOpParamsDlgGUI {
public:
    // parameters must outlive the dialog; a cancelled dialog leaves it as it was.
    VemoOpParamsDlg(wxWindow* parent, OpParameters* parameters, int detectorType, int revision);
    ~VemoOpParamsDlg() override;

    // The fields, then in channel mode at least one output box ticked.
    bool Validate() override;

private:
    void BindChannelFields(OpParameters& parameters, int revision);
    void BindLevels(OpParameters& parameters);
    void SetUpOutputs(OpParameters& parameters);
    void EnableRow(int channel, bool enable);
    void RelabelOutputs();
    void OnCheckBox(wxCommandEvent& event);

    bool channelRows_ = true;
};
