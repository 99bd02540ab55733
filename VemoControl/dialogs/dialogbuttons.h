#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>

// The OK and Cancel row of the parameter dialogs, in the platform's order.
inline wxStdDialogButtonSizer* CreateOkCancelButtons(wxDialog* dialog, wxButton*& ok, wxButton*& cancel) {
    auto* buttons = new wxStdDialogButtonSizer();
    ok = new wxButton(dialog, wxID_OK);
    cancel = new wxButton(dialog, wxID_CANCEL);
    buttons->AddButton(ok);
    buttons->AddButton(cancel);
    buttons->Realize();
    return buttons;
}
