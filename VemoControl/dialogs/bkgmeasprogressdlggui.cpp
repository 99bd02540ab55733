/*
 * Builds the progress dialog's controls: a status line, a gauge, and a three-column grid with one
 * row per channel (label, rate, uncertainty). CreateProgressButtons adds the buttons and fills
 * okButton_ and abortButton_. This happens before the derived dialog passes those buttons to its
 * ProgressEnding.
 */
#include "dialogs/bkgmeasprogressdlggui.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "dialogs/progressbuttons.h"

BkgMeasProgressDlgGUI::BkgMeasProgressDlgGUI(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    statusText_ = new wxStaticText(this, wxID_ANY, _("Please wait...."), wxDefaultPosition, wxDefaultSize, 0,
                                   wxT("progressStatus"));
    sizer->Add(statusText_, 0, wxALL | wxEXPAND, 5);
    gauge_ = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL,
                         wxDefaultValidator, wxT("gauge"));
    sizer->Add(gauge_, 0, wxALL | wxEXPAND, 5);

    // Three columns, with 5 pixels between rows and 10 between columns; only the rate column, made
    // growable below, takes extra width.
    auto* grid = new wxFlexGridSizer(3, 5, 10);
    const wxString labels[2] = {_("Channel A:"), _("Channel B:")};
    const wxString letters[2] = {wxT("A"), wxT("B")};
    for (int channel = 0; channel < 2; ++channel) {
        grid->Add(new wxStaticText(this, wxID_ANY, labels[channel]), 0, wxALIGN_CENTER_VERTICAL);
        // Place-holders that size the columns for the widest values.
        rateText_[channel] = new wxStaticText(this, wxID_ANY, wxT("12345.6 cps"), wxDefaultPosition, wxDefaultSize,
                                              wxALIGN_RIGHT | wxST_NO_AUTORESIZE, wxT("bkgRate") + letters[channel]);
        grid->Add(rateText_[channel], 0, wxALIGN_CENTER_VERTICAL | wxEXPAND);
        // Like the rate, the uncertainty keeps its place-holder width, because wxST_NO_AUTORESIZE
        // stops the real values from resizing the label.
        uncertaintyText_[channel] = new wxStaticText(this, wxID_ANY, wxT("+100%"), wxDefaultPosition,
                                                     wxDefaultSize, wxST_NO_AUTORESIZE,
                                                     wxT("bkgUncertainty") + letters[channel]);
        grid->Add(uncertaintyText_[channel], 0, wxALIGN_CENTER_VERTICAL | wxEXPAND);
    }
    grid->AddGrowableCol(1);
    sizer->Add(grid, 0, wxALL | wxEXPAND, 5);
    sizer->Add(CreateProgressButtons(this, okButton_, abortButton_), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    // Sizes the dialog around the place-holder texts, so later values fit without a new layout.
    SetSizerAndFit(sizer);
}
