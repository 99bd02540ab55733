#include "dialogs/backgroundtaskdlggui.h"

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

BackgroundTaskDlgGUI::BackgroundTaskDlgGUI(wxWindow* parent, const wxString& message,
                                           bool withGauge)
    : wxDialog(parent, wxID_ANY, _("Please wait"), wxDefaultPosition, wxDefaultSize, wxCAPTION) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    message_ = new wxStaticText(this, wxID_ANY, message, wxDefaultPosition, wxDefaultSize,
                                wxALIGN_CENTRE_HORIZONTAL);
    sizer->Add(message_, 0, wxALL | wxEXPAND, 10);
    if (withGauge) {
        gauge_ = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize,
                             wxGA_HORIZONTAL);
        sizer->Add(gauge_, 0, wxALL | wxEXPAND, 10);
    }
    SetSizer(sizer);
    Layout();
    sizer->Fit(this);
    SetMinSize(GetSize());
    SetMaxSize(GetSize());
}
