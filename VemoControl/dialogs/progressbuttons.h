#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

// The OK and Abort row of the progress dialogs, side by side. OK starts
// hidden: it appears with a result.
inline wxBoxSizer* CreateProgressButtons(wxDialog* dialog, wxButton*& ok, wxButton*& abort) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    ok = new wxButton(dialog, wxID_OK, _("OK"));
    abort = new wxButton(dialog, wxID_CANCEL, _("Abort"));
    row->Add(ok, 0, wxALL, 5);
    row->Add(abort, 0, wxALL, 5);
    return row;
}
