#pragma once

#include <functional>
#include <wx/string.h>

namespace Report {

// The first of "Arial", "Arial Unicode MS", "Segoe UI" and "Lucida Sans
// Unicode" whose characters include the superscripts and subscripts block
// (from U+2070), else "Arial".
wxString ChooseFontFamily(const std::function<bool(const wxString& family)>& coversSuperscripts);

// Whether an installed font of this family has the character U+2070: on
// Windows one of its Unicode ranges (GetFontUnicodeRanges) begins there, on
// Linux fontconfig's character set of the family (no substitutes) has it.
bool FamilyCoversSuperscripts(const wxString& family);

// The family of every font of a printed report, chosen once per run.
const wxString& ReportFontFamily();

}  // namespace Report
