#pragma once

#include <wx/string.h>

class wxWindow;

// True for an empty message; otherwise puts the focus on the field, shows
// the message in a "Validation conflict" box owned by parent and gives false.
bool ShowValidationMessage(wxWindow* parent, wxWindow* field, const wxString& message);
