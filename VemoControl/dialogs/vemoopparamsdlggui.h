#pragma once

#include <wx/dialog.h>

#include "dialogs/opparamgrid.h"

class wxButton;

// Layout of the operational parameters dialog: the editable operational
// parameter grid and OK/Cancel.
class VemoOpParamsDlgGUI : public wxDialog {
public:
    enum { ID_OUTPUT_A = 2008, ID_OUTPUT_B = 2009 };

    VemoOpParamsDlgGUI(wxWindow* parent, const wxString& title);

protected:
    using Row = OpParamRowControls;

    OpParamGrid grid_;
    wxButton* okButton_ = nullptr;
    wxButton* cancelButton_ = nullptr;
};
