/*
 * Picks the report's font family: the first candidate in a fixed list that the given test accepts,
 * computed once and kept for the run.
 */
#include "report/fontfamily.h"

namespace Report {

namespace {

const wchar_t* const kFamilies[] = {L"Arial", L"Arial Unicode MS", L"Segoe UI", L"Lucida Sans Unicode"};

}  // namespace

wxString ChooseFontFamily(const std::function<bool(const wxString& family)>& coversSuperscripts) {
    for (const wchar_t* family : kFamilies)
        if (coversSuperscripts(family))
            return family;
    // No candidate passed, so the first of the list is used.
    return kFamilies[0];
}

const wxString& ReportFontFamily() {
    static const wxString family = ChooseFontFamily(FamilyCoversSuperscripts);
    return family;
}

}  // namespace Report
