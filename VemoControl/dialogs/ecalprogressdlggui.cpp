/*
 * Builds the calibration progress dialog as one column: the status text, the scan plot, a gauge
 * running 0 to 100, and the centred button row. The status text starts with the message, the plot
 * takes the spare height, and the button row stores okButton_ and abortButton_. The status text
 * and the plot carry window names so they can be found by name. SetSizerAndFit sizes the dialog to
 * this content at once.
 */
#include "dialogs/ecalprogressdlggui.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "dialogs/progressbuttons.h"
#include "dialogs/scanplotpanel.h"

ECalProgressDlgGUI::ECalProgressDlgGUI(wxWindow* parent, const wxString& title, const wxString& message)
    : wxDialog(parent, wxID_ANY, title) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    statusText_ = new wxStaticText(this, wxID_ANY, message, wxDefaultPosition, wxDefaultSize, 0, wxT("progressStatus"));
    sizer->Add(statusText_, 0, wxALL | wxEXPAND, 5);
    plot_ = new ScanPlotPanel(this, wxSize(420, 220));
    plot_->SetName(wxT("scanPlot"));
    sizer->Add(plot_, 1, wxALL | wxEXPAND, 5);
    gauge_ = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL);
    sizer->Add(gauge_, 0, wxALL | wxEXPAND, 5);
    sizer->Add(CreateProgressButtons(this, okButton_, abortButton_), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizerAndFit(sizer);
}
