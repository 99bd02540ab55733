#pragma once

#include <wx/dialog.h>

class wxButton;
class wxListCtrl;
class wxStaticText;

// Layout of the device selection of the firmware update: a text line above a
// report list of two columns (USB ids, product name), OK and Cancel.
class DiscoverUSBResultsDlgGUI : public wxDialog {
public:
    explicit DiscoverUSBResultsDlgGUI(wxWindow* parent);

protected:
    wxStaticText* text_ = nullptr;
    wxListCtrl* list_ = nullptr;
    wxButton* ok_ = nullptr;
    wxButton* cancel_ = nullptr;
};
