#pragma once

class wxCheckBox;
class wxStaticText;
class wxTextCtrl;

// The controls of one channel's row in an operational parameter grid: the
// main window's display and the dialog lay out the same row.
struct OpParamRowControls {
    wxStaticText* label = nullptr;
    wxTextCtrl* lowerLevel = nullptr;
    wxStaticText* dots = nullptr;
    wxTextCtrl* upperLevel = nullptr;
    wxTextCtrl* bkg = nullptr;
    wxTextCtrl* smooth = nullptr;
    wxTextCtrl* range = nullptr;
    wxCheckBox* output = nullptr;
};
