#pragma once

#include <wx/dialog.h>

#include "dialogs/opparamrowcontrols.h"

class wxButton;
class wxCheckBox;
class wxFlexGridSizer;
class wxStaticText;
class wxTextCtrl;

// Layout of the operational parameters dialog: a header row and one row per
// channel (levels, background, smoothing, range, output). Fields carry
// window names ending in the channel letter ("bkgA", "smoothB", ...).
class VemoOpParamsDlgGUI : public wxDialog {
public:
    enum { ID_OUTPUT_A = 2008, ID_OUTPUT_B = 2009 };

    VemoOpParamsDlgGUI(wxWindow* parent, const wxString& title);

protected:
    using Row = OpParamRowControls;

    wxFlexGridSizer* grid_ = nullptr;
    wxStaticText* energyHeader_ = nullptr;
    wxStaticText* dotsHeader_ = nullptr;
    wxStaticText* keVHeader_ = nullptr;
    wxStaticText* outputHeader_ = nullptr;
    Row row_[2];
    wxButton* okButton_ = nullptr;
    wxButton* cancelButton_ = nullptr;

private:
    void AddHeaders();
    void AddRow(int channel);
    wxTextCtrl* AddField(const char* stem, int channel);
    wxStaticText* AddText(const wxString& text);
};
