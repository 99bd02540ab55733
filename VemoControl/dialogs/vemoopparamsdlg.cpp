/*
 * Edits the operational parameters of both channels through validators that write straight into
 * the caller's OpParameters. The grid is laid out for the detector type. With channel rows, each
 * output box enables its row's smoothing and range, both labels follow both boxes, and Validate
 * requires a checked box. Field limits come from the channel field table, looked up by file name.
 */
#include "dialogs/vemoopparamsdlg.h"

#include <string>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valgen.h>

#include "mainframe/paramslayout.h"
#include "device/channelfields.h"
#include "validators/limitvalidators.h"

namespace {

// Linear search of the channel field table by file name. An unknown name throws std::logic_error,
// so every name used here must be in the table.
const ChannelField& Field(const char* fileName) {
    for (const ChannelField& field : ChannelFields())
        if (std::string(field.fileName) == fileName)
            return field;
    throw std::logic_error(std::string("no channel field ") + fileName);
}

NumericValidator<int> FieldValidator(const char* fileName, int revision, OpParameters::Channel& channel) {
    const ChannelField& field = Field(fileName);
    // field.number is a pointer to member, so the validator reads and writes that int field of
    // this channel.
    return WholeValidator(field.limit, revision, &(channel.*field.number));
}

}  // namespace

VemoOpParamsDlg::VemoOpParamsDlg(wxWindow* parent, OpParameters* parameters, int detectorType, int revision)
    : VemoOpParamsDlgGUI(parent, _("Vemo Operational Parameters")) {
    // Background, smoothing and range are bound for every layout; the energy levels are bound only
    // when the layout shows them.
    BindChannelFields(*parameters, revision);
    const ParamsLayout layout = ParamsLayoutFor(detectorType);
    channelRows_ = layout.channelRows;
    grid_.ShowLayout(layout);
    if (channelRows_) {
        SetUpOutputs(*parameters);
    } else {
        // The enable flags stay as the caller has them: both outputs are on.
        EnableRow(0, true);
        EnableRow(1, true);
    }
    if (layout.showEnergy)
        BindLevels(*parameters);
    okButton_->SetDefault();
    Fit();
}

VemoOpParamsDlg::~VemoOpParamsDlg() = default;

void VemoOpParamsDlg::BindChannelFields(OpParameters& parameters, int revision) {
    const ChannelField& bkg = Field("bkg");
    for (int channel = 0; channel < 2; ++channel) {
        OpParameters::Channel& p = parameters[channel];
        grid_.row[channel].bkg->SetValidator(RealValidator(bkg.limit, revision, &(p.*bkg.real)));
        grid_.row[channel].smooth->SetValidator(FieldValidator("smooth", revision, p));
        grid_.row[channel].range->SetValidator(FieldValidator("range", revision, p));
    }
}

void VemoOpParamsDlg::BindLevels(OpParameters& parameters) {
    for (int channel = 0; channel < 2; ++channel) {
        grid_.row[channel].lowerLevel->SetValidator(FieldValidator("lowerLevel", 0, parameters[channel]));
        grid_.row[channel].upperLevel->SetValidator(FieldValidator("upperLevel", 0, parameters[channel]));
    }
}

void VemoOpParamsDlg::SetUpOutputs(OpParameters& parameters) {
    for (int channel = 0; channel < 2; ++channel) {
        wxCheckBox* box = grid_.row[channel].output;
        box->SetValidator(wxGenericValidator(&parameters[channel].enable));
        // The value is set here besides the validator, so EnableRow and RelabelOutputs see the
        // current flag before the dialog's first data transfer.
        box->SetValue(parameters[channel].enable);
        box->Bind(wxEVT_CHECKBOX, &VemoOpParamsDlg::OnCheckBox, this);
        EnableRow(channel, parameters[channel].enable);
    }
    RelabelOutputs();
}

void VemoOpParamsDlg::EnableRow(int channel, bool enable) {
    grid_.row[channel].smooth->Enable(enable);
    grid_.row[channel].range->Enable(enable);
}

void VemoOpParamsDlg::RelabelOutputs() {
    const bool a = grid_.row[0].output->GetValue();
    const bool b = grid_.row[1].output->GetValue();
    for (int channel = 0; channel < 2; ++channel) {
        wxCheckBox* box = grid_.row[channel].output;
        box->SetLabel(AnalogOutputName(channel, a, b));
        // The label changes with the other box's state, so the box is resized and its cached best
        // size is dropped for the next layout.
        box->SetSize(box->GetBestSize());
        box->InvalidateBestSize();
    }
}

void VemoOpParamsDlg::OnCheckBox(wxCommandEvent& event) {
    // Any id other than ID_OUTPUT_A is taken as channel B.
    const int channel = event.GetId() == ID_OUTPUT_A ? 0 : 1;
    EnableRow(channel, event.IsChecked());
    RelabelOutputs();
    Layout();
    Fit();
}

bool VemoOpParamsDlg::Validate() {
    if (!VemoOpParamsDlgGUI::Validate())
        return false;
    // Layouts without channel rows skip the check; there the enable flags stay as the caller set
    // them.
    if (!channelRows_ || grid_.row[0].output->GetValue() || grid_.row[1].output->GetValue())
        return true;
    wxMessageBox(_("At least one counting channel must be enabled!\n\nSet a checkmark at Channel A and/or Channel B."),
                 GetTitle(), wxOK | wxICON_ERROR, this);
    return false;
}
