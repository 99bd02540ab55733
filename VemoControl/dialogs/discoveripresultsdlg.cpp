/*
 * Shows the discovery results in a report list with three columns (address, host name, MAC).
 * Select and deselect events keep selection_ in step with the list. The constructor fills the
 * rows, sizes the columns, then selects the first row. Validate refuses OK while nothing is
 * selected. SelectedAddress reads the address column of the chosen row.
 */
#include "dialogs/discoveripresultsdlg.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>

#include "discoverip/discoverip.h"

namespace {

// Column indexes in the order AppendColumn adds the headings. kColumns is their count and bounds
// the loop in FitColumns.
enum Column { kAddress, kName, kMac, kColumns };

}  // namespace

DiscoverIPResultsDlg::DiscoverIPResultsDlg(wxWindow* parent, const std::vector<DiscoverResult>& results)
    : DiscoverIPResultsDlgGUI(parent, _("IP Detection Results"), wxSize(398, 303)) {
    results_->AppendColumn(_("IP Address"));
    results_->AppendColumn(_("Host Name"));
    results_->AppendColumn(_("MAC Address"));
    FillRows(results);
    FitColumns();
    results_->Bind(wxEVT_LIST_ITEM_SELECTED, &DiscoverIPResultsDlg::OnSelected, this);
    results_->Bind(wxEVT_LIST_ITEM_DESELECTED, &DiscoverIPResultsDlg::OnDeselected, this);
    okButton_->SetDefault();
    Fit();
    CentreOnParent();
    // The handlers are bound above, so any selection event this sends reaches them. With no
    // results there is no row to select.
    if (results_->GetItemCount() > 0)
        results_->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                               wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

void DiscoverIPResultsDlg::FillRows(const std::vector<DiscoverResult>& results) {
    for (const DiscoverResult& result : results) {
        // Each row is appended at the end, so row i shows results[i].
        const long row = results_->InsertItem(results_->GetItemCount(), DiscoveryAddressText(result.address));
        results_->SetItem(row, kName, DiscoveryText(result.name));
        results_->SetItem(row, kMac, DiscoveryText(result.mac));
    }
}

// Wide enough for the longest text of each column, its heading included,
// and the list as wide as its columns.
void DiscoverIPResultsDlg::FitColumns() {
    int total = 0;
    for (int column = 0; column < kColumns; ++column) {
        results_->SetColumnWidth(column, wxLIST_AUTOSIZE);
        const int content = results_->GetColumnWidth(column);
        results_->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
        // Takes the wider of the content and the heading. For example, content of 80 px and a
        // heading of 95 px give 95.
        const int width = std::max(content, results_->GetColumnWidth(column));
        results_->SetColumnWidth(column, width);
        total += width;
    }
    const wxSize client = GetClientSize();
    // At least as wide as the columns plus 4 px, and no narrower than the client area less 10. For
    // example, columns totalling 300 in a client 380 wide give max(304, 370) = 370. The height is
    // half the client height.
    results_->SetMinSize(wxSize(std::max(total + 4, client.x - 10), client.y / 2));
}

void DiscoverIPResultsDlg::OnSelected(wxListEvent& event) {
    selection_ = static_cast<int>(event.GetIndex());
}

void DiscoverIPResultsDlg::OnDeselected(wxListEvent& event) {
    // Only a deselect of the row held in selection_ clears it. This way a deselect of the previous
    // row cannot undo a newer choice.
    if (event.GetIndex() == selection_)
        selection_ = -1;
}

bool DiscoverIPResultsDlg::Validate() {
    if (selection_ >= 0)
        return true;
    wxMessageBox(_("Please select an entry."), GetTitle(), wxOK, this);
    return false;
}

wxString DiscoverIPResultsDlg::SelectedAddress() const {
    return selection_ >= 0 ? results_->GetItemText(selection_, kAddress) : wxString();
}
