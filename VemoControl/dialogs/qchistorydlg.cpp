/*
 * Reads the QC history file once, newest entry first. It fills the list with one row per entry and
 * hands the same entries to the plot.
 */
#include "dialogs/qchistorydlg.h"

#include <algorithm>

#include <wx/listctrl.h>

#include "dialogs/qchistoryplot.h"
#include "lab/qcentrytext.h"

QcHistoryDlg::QcHistoryDlg(wxWindow* parent, const wxString& path) : QcHistoryDlgGUI(parent) {
    entries_ = Lab::QcHistory(path).ReadNewestFirst();
    Fill();
    plot_->SetEntries(entries_);
}

void QcHistoryDlg::Fill() {
    for (const Lab::QcEntry& entry : entries_) {
        // Rows are appended in entry order, so the list stays newest first; columns 1 to 6 match
        // the headers the layout created.
        const long row = list_->InsertItem(list_->GetItemCount(), wxString::FromUTF8(entry.time));
        list_->SetItem(row, 1, Lab::KindText(entry));
        list_->SetItem(row, 2, entry.accepted ? _("yes") : _("no"));
        list_->SetItem(row, 3, wxString::Format(wxT("%ld"), entry.serial));
        list_->SetItem(row, 4, wxString::FromUTF8(entry.firmware));
        list_->SetItem(row, 5, wxString::FromUTF8(entry.detector));
        list_->SetItem(row, 6, Lab::ResultText(entry));
    }
    for (int column = 0; column < list_->GetColumnCount(); ++column)
        list_->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
    // Wide enough for every column, up to most of a small screen.
    const int width = std::min(1100, list_->GetViewRect().width + 40);
    // Example: a view 700 wide asks for 740, and a 1200 wide one is held at 1100. A width below
    // the current one leaves the dialog as it is, so it only grows.
    SetSize(wxSize(std::max(GetSize().x, width), GetSize().y));
}
