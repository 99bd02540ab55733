/*
 * Builds the QC history window: a single-selection report list with seven columns above the plot,
 * both stretching equally when the dialog is resized, and a Close button below.
 */
#include "dialogs/qchistorydlggui.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "dialogs/qchistoryplot.h"

QcHistoryDlgGUI::QcHistoryDlgGUI(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("QC History"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    // The 180-pixel height is only the list's initial request; the sizer may stretch it.
    list_ = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 180), wxLC_REPORT | wxLC_SINGLE_SEL,
                           wxDefaultValidator, wxT("qcList"));
    const wxString columns[] = {_("Time"), _("Procedure"), _("Accepted"), _("Serial number"), _("Firmware"),
                                _("Detector"), _("Result")};
    for (const wxString& column : columns)
        list_->AppendColumn(column);
    plot_ = new QcHistoryPlot(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(list_, 1, wxEXPAND | wxALL, 8);
    sizer->Add(plot_, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_CLOSE));
    buttons->Realize();
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(sizer);
    // Escape is routed to the Close button, so both close the window the same way.
    SetEscapeId(wxID_CLOSE);
}
