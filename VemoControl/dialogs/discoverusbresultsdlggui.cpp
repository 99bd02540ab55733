/*
 * Lays out the device selection as one column in a resizable dialog with 10 px margins. It holds
 * an empty text for the derived dialog to set, the report list that grows with the dialog, and the
 * OK/Cancel row, which stores ok_ and cancel_. The list's starting height is given in dialog
 * units, so it scales with the dialog's font.
 */
#include "dialogs/discoverusbresultsdlggui.h"

#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "dialogs/dialogbuttons.h"

namespace {
// Room for a few rows without a scroll bar.
constexpr int kListHeightDlu = 70;
}  // namespace

DiscoverUSBResultsDlgGUI::DiscoverUSBResultsDlgGUI(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Device Selection"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    text_ = new wxStaticText(this, wxID_ANY, wxString());
    sizer->Add(text_, 0, wxALL | wxEXPAND, 10);
    // Only the height is given. The width of -1 is left to the sizer and to the column sizing of
    // the derived dialog.
    list_ = new wxListCtrl(this, wxID_ANY, wxDefaultPosition,
                           wxSize(-1, ConvertDialogToPixels(wxSize(0, kListHeightDlu)).y),
                           wxLC_REPORT | wxLC_SINGLE_SEL, wxDefaultValidator, "devices");
    sizer->Add(list_, 1, wxLEFT | wxRIGHT | wxEXPAND, 10);
    sizer->Add(CreateOkCancelButtons(this, ok_, cancel_), 0, wxALL | wxEXPAND, 10);
    SetSizer(sizer);
}
