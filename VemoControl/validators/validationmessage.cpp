/*
 * Focuses the field and shows a non-empty message in a box; an empty message passes as valid.
 */
#include "validators/validationmessage.h"

#include <wx/msgdlg.h>
#include <wx/window.h>

bool ShowValidationMessage(wxWindow* parent, wxWindow* field, const wxString& message) {
    if (message.empty())
        return true;
    field->SetFocus();
    wxMessageBox(message, _("Validation conflict"), wxOK | wxICON_EXCLAMATION, parent);
    return false;
}
