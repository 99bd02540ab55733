#pragma once

#include <vector>
#include <wx/string.h>

// The languages the language dialog offers: "English" ("en") first, then each
// usable entry of languages.xml (a text and an id the toolkit's language
// table knows) with its canonical code such as "de_DE".
struct LanguageList {
    std::vector<wxString> names;
    std::vector<wxString> codes;
    int preselected = 0;  // the entry whose code equals the current one exactly, else English
};

// A file that is missing or broken, or lacks "languages", offers English only.
LanguageList ReadLanguageList(const wxString& xmlPath, const wxString& currentCode);
