/*
 * Shows the USB devices found for the firmware update in a two-column list and tracks the chosen
 * row in selection_. The constructor sets the message and binds the select handlers before
 * filling. It then fits the dialog to its content and makes that its minimum size. FillList sets
 * selection_ itself, so the first choice does not depend on the list sending an event.
 */
#include "dialogs/discoverusbresultsdlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

wxString UsbIdsText(const USBDeviceInfo& entry) {
    // %04X gives four upper-case hex digits with leading zeros. For example, vendor 0x1A2B and
    // product 0x7 give "VID=1A2B, PID=0007".
    return wxString::Format("VID=%04X, PID=%04X", entry.vendorId, entry.productId);
}

DiscoverUSBResultsDlg::DiscoverUSBResultsDlg(wxWindow* parent, const std::vector<USBDeviceInfo>& entries)
    : DiscoverUSBResultsDlgGUI(parent) {
    text_->SetLabel(_("Firmware update is only possible via USB connection!\n\nThe following compatible USB "
                      "devices have been found.\nPlease select one and click OK."));
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, &DiscoverUSBResultsDlg::OnSelected, this);
    list_->Bind(wxEVT_LIST_ITEM_DESELECTED, &DiscoverUSBResultsDlg::OnDeselected, this);
    FillList(entries);
    ok_->SetDefault();
    Fit();
    // The fitted size becomes the minimum, so resizing can only make the dialog larger than its
    // content.
    SetMinSize(GetSize());
    CentreOnParent();
}

// Each column as wide as the wider of its header and its widest text, with
// a little room so that the selection's frame does not touch the text.
void DiscoverUSBResultsDlg::FillList(const std::vector<USBDeviceInfo>& entries) {
    list_->InsertColumn(0, _("USB IDs"));
    list_->InsertColumn(1, _("Product name"));
    for (size_t i = 0; i < entries.size(); ++i) {
        // Rows are inserted at their entry's index, so row i is entries[i] and selection_ indexes
        // entries directly.
        const long row = list_->InsertItem(static_cast<long>(i), UsbIdsText(entries[i]));
        list_->SetItem(row, 1, entries[i].productName);
    }
    for (int column : {0, 1}) {
        list_->SetColumnWidth(column, wxLIST_AUTOSIZE);
        const int content = list_->GetColumnWidth(column);
        list_->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
        // For example, content of 120 px, a header of 90 px and a character width of 7 give
        // max(120, 90) + 14 = 134.
        list_->SetColumnWidth(column, std::max(content, list_->GetColumnWidth(column)) + 2 * list_->GetCharWidth());
    }
    int width = 0;
    for (int column : {0, 1})
        width += list_->GetColumnWidth(column);
    // 8 px more than the columns for the list's frame. The height stays the minimum set in the
    // layout.
    list_->SetMinSize(wxSize(width + 8, list_->GetMinSize().y));
    if (!entries.empty())
        list_->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                            wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    // An empty list starts with -1, so Validate asks for a selection.
    selection_ = entries.empty() ? -1 : 0;
}

void DiscoverUSBResultsDlg::OnSelected(wxListEvent& event) {
    selection_ = static_cast<int>(event.GetIndex());
}

void DiscoverUSBResultsDlg::OnDeselected(wxListEvent& event) {
    // Only a deselect of the row held in selection_ clears it. This way a deselect of the previous
    // row cannot undo a newer choice.
    if (event.GetIndex() == selection_)
        selection_ = -1;
}

bool DiscoverUSBResultsDlg::Validate() {
    if (selection_ >= 0)
        return true;
    wxMessageBox(_("Please select an entry."), GetTitle(), wxOK, this);
    return false;
}
