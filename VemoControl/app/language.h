#pragma once

#include <memory>
#include <wx/intl.h>
#include <wx/string.h>

// The toolkit language for a code such as "de", "de_DE" or "German", ignoring
// case: an exact canonical or language name wins, else the first entry whose
// language part matches. Empty code: wxLANGUAGE_DEFAULT. Unknown: English.
int FindLanguageForCode(const wxString& code);
// The same lookup without the defaults: wxLANGUAGE_UNKNOWN when nothing matches.
int FindKnownLanguage(const wxString& code);

// A locale for the code (see FindLanguageForCode) with the toolkit's and the
// program's catalogues. When the program's catalogue cannot be loaded the
// locale is English and *loaded is false.
std::unique_ptr<wxLocale> MakeLocale(const wxString& code, bool* loaded);
