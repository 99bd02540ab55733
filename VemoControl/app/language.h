#pragma once

#include <wx/string.h>

// The toolkit language for a code such as "de", "de_DE" or "German", ignoring
// case: an exact canonical or language name wins, else the first entry whose
// language part matches. Empty code: wxLANGUAGE_DEFAULT. Unknown: English.
int FindLanguageForCode(const wxString& code);
