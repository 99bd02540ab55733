#pragma once

#include <wx/string.h>

// Only while an exception is being handled: format with the exception's text
// (a translated text for the user, or a technical one in English).
wxString CurrentExceptionText(const wxString& format);
