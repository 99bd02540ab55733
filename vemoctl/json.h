#pragma once

#include <wx/string.h>

// The little JSON the tool writes: a string value with its escapes.
wxString JsonString(const wxString& text);
