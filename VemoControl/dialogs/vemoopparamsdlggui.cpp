#include "dialogs/vemoopparamsdlggui.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "dialogs/dialogbuttons.h"

namespace {

constexpr const char* kLetter[2] = {"A", "B"};

}  // namespace

VemoOpParamsDlgGUI::VemoOpParamsDlgGUI(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title) {
    grid_ = new wxFlexGridSizer(3, 8, 2, 0);
    for (int col = 0; col < 8; ++col)
        grid_->AddGrowableCol(col);
    for (int row = 0; row < 3; ++row)
        grid_->AddGrowableRow(row);
    AddHeaders();
    AddRow(0);
    AddRow(1);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid_, 1, wxALL | wxEXPAND, 5);
    sizer->Add(CreateOkCancelButtons(this, okButton_, cancelButton_), 0, wxALL | wxEXPAND, 5);
    SetSizerAndFit(sizer);
}

wxStaticText* VemoOpParamsDlgGUI::AddText(const wxString& text) {
    auto* control = new wxStaticText(this, wxID_ANY, text);
    grid_->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 3);
    return control;
}

void VemoOpParamsDlgGUI::AddHeaders() {
    grid_->AddSpacer(0);
    energyHeader_ = AddText(_("Energy"));
    dotsHeader_ = AddText(wxEmptyString);
    keVHeader_ = AddText(_("[keV]"));
    AddText(_("Bkg [cps]"));
    AddText(_("Smooth [s]"));
    AddText(_("Range [cps/V]"));
    outputHeader_ = AddText(_("Output"));
}

wxTextCtrl* VemoOpParamsDlgGUI::AddField(const char* stem, int channel) {
    // GTK's default entry is far wider than eight digits need.
    auto* field = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(90, -1)), 0,
                                 wxDefaultValidator, wxString(stem) + kLetter[channel]);
    grid_->Add(field, 0, wxEXPAND | wxALL, 2);
    return field;
}

void VemoOpParamsDlgGUI::AddRow(int channel) {
    Row& row = row_[channel];
    row.label = AddText(channel == 0 ? _("Channel A:") : _("Channel B:"));
    row.label->SetName(wxString("rowLabel") + kLetter[channel]);
    row.lowerLevel = AddField("lowerLevel", channel);
    row.dots = AddText(wxT(".."));
    row.upperLevel = AddField("upperLevel", channel);
    row.bkg = AddField("bkg", channel);
    row.smooth = AddField("smooth", channel);
    row.range = AddField("range", channel);
    row.output = new wxCheckBox(this, channel == 0 ? ID_OUTPUT_A : ID_OUTPUT_B,
                                channel == 0 ? wxT("AnOut1") : wxT("AnOut2"), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, wxString("output") + kLetter[channel]);
    grid_->Add(row.output, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
}
