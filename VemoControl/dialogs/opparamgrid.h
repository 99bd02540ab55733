#pragma once

class wxCheckBox;
class wxFlexGridSizer;
class wxStaticText;
class wxTextCtrl;
class wxWindow;
struct ParamsLayout;

// The controls of one channel's row of the operational parameter grid.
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

// The operational parameters as a grid of a header row and one row per
// channel (levels, background, smoothing, range, output). The main window
// shows it read-only, the operational parameters dialog edits it; both lay
// it out here, so they show the same columns for the same head. Fields carry
// window names ending in the channel letter ("bkgA", "smoothB", ...), the
// output boxes the identifiers given.
struct OpParamGrid {
    enum class Mode { ReadOnly, Editable };

    wxFlexGridSizer* sizer = nullptr;
    wxStaticText* energyHeader = nullptr;
    wxStaticText* dotsHeader = nullptr;
    wxStaticText* keVHeader = nullptr;
    wxStaticText* outputHeader = nullptr;
    OpParamRowControls row[2];

    // Controls are created as children of parent.
    static OpParamGrid Build(wxWindow* parent, Mode mode, int outputIdA, int outputIdB);

    // What the fitted head has: the energy columns, channel rows with their
    // output boxes or the two analog outputs' rows, and the row labels.
    void ShowLayout(const ParamsLayout& layout);
};
