#pragma once

#include <vector>

#include "dialogs/discoveripresultsdlggui.h"
#include "discoverip/discoveranswer.h"

class wxListEvent;

// Lets the user pick one of the devices the discovery found. The first row
// starts selected; OK needs a selected row.
class DiscoverIPResultsDlg : public DiscoverIPResultsDlgGUI {
public:
    DiscoverIPResultsDlg(wxWindow* parent, const std::vector<DiscoverResult>& results);

    bool Validate() override;

    // The selected row, -1 for none.
    int GetSelection() const { return selection_; }
    // The "IP Address" text of the selected row; empty when none is selected.
    wxString SelectedAddress() const;

private:
    void FillRows(const std::vector<DiscoverResult>& results);
    void FitColumns();
    void OnSelected(wxListEvent& event);
    void OnDeselected(wxListEvent& event);

    int selection_ = 0;
};
