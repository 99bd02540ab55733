#pragma once

#include <vector>

#include "dialogs/qchistorydlggui.h"
#include "lab/qchistory.h"

// The QC history window: reads the history file and shows its entries.
// The text of a row's result is the one vemoctl history prints.
class QcHistoryDlg : public QcHistoryDlgGUI {
public:
    QcHistoryDlg(wxWindow* parent, const wxString& path);
    const std::vector<Lab::QcEntry>& Entries() const { return entries_; }

private:
    void Fill();

    std::vector<Lab::QcEntry> entries_;
};
