/*
 * Lays out the wait dialog once, in its constructor. The gauge with its status line, and the
 * hidden note with the Cancel button, are added only as the flags ask. The dialog's size is then
 * fixed; BackgroundTaskDlg clears and sets these limits again when it shows the note.
 */
#include "dialogs/backgroundtaskdlggui.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {
// Room for the longest status line of a task ("Programming record 7424 of
// 7424") in dialog units, so that the fixed-size dialog need not grow.
constexpr int kStatusWidthDlu = 190;
}  // namespace

BackgroundTaskDlgGUI::BackgroundTaskDlgGUI(wxWindow* parent, const wxString& message, bool withGauge,
                                           bool withCancel)
    : wxDialog(parent, wxID_ANY, _("Please wait"), wxDefaultPosition, wxDefaultSize, wxCAPTION) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    message_ = new wxStaticText(this, wxID_ANY, message, wxDefaultPosition, wxDefaultSize,
                                wxALIGN_CENTRE_HORIZONTAL);
    sizer->Add(message_, 0, wxALL | wxEXPAND, 10);
    if (withGauge) {
        gauge_ = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxDefaultSize,
                             wxGA_HORIZONTAL);
        sizer->Add(gauge_, 0, wxALL | wxEXPAND, 10);
        // A fixed width with no auto-resize keeps changing status text from resizing the dialog; a
        // longer line is cut with an ellipsis at its end.
        status_ = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition,
                                   wxSize(TextWidth(), -1),
                                   wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
        sizer->Add(status_, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 10);
    }
    if (withCancel) {
        note_ = new wxStaticText(this, wxID_ANY, wxString());
        note_->Hide();
        sizer->Add(note_, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
        cancel_ = new wxButton(this, wxID_ANY, _("Cancel"));
        sizer->Add(cancel_, 0, wxALL | wxALIGN_CENTRE_HORIZONTAL, 10);
    }
    SetSizer(sizer);
    Layout();
    sizer->Fit(this);
    // Equal minimum and maximum sizes keep the dialog at its fitted size.
    SetMinSize(GetSize());
    SetMaxSize(GetSize());
}

// Dialog units follow the dialog's font, so the 190 units are converted to pixels each time rather
// than stored.
int BackgroundTaskDlgGUI::TextWidth() const {
    return ConvertDialogToPixels(wxSize(kStatusWidthDlu, 0)).x;
}
