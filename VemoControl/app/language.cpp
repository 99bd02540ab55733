#include "app/language.h"

#include <clocale>
#include <wx/intl.h>
#include <wx/log.h>

int FindKnownLanguage(const wxString& code) {
    int byPrefix = wxLANGUAGE_UNKNOWN;
    for (int lang = wxLANGUAGE_UNKNOWN + 1; lang < wxLANGUAGE_USER_DEFINED; ++lang) {
        const wxLanguageInfo* info = wxLocale::GetLanguageInfo(lang);
        if (!info)
            continue;
        if (info->CanonicalName.IsSameAs(code, false) || info->Description.IsSameAs(code, false))
            return info->Language;
        if (byPrefix == wxLANGUAGE_UNKNOWN && info->CanonicalName.BeforeFirst('_').IsSameAs(code, false))
            byPrefix = info->Language;
    }
    return byPrefix;
}

int FindLanguageForCode(const wxString& code) {
    if (code.empty())
        return wxLANGUAGE_DEFAULT;
    const int language = FindKnownLanguage(code);
    return language == wxLANGUAGE_UNKNOWN ? wxLANGUAGE_ENGLISH : language;
}

namespace {

// The toolkit sets the whole C library locale, which GTK's own texts need.
// Numbers stay in the C form: parameter files, reports and the checks of the
// input fields read and write them with a decimal point in every language.
void InitLocale(wxLocale& locale, int language) {
    locale.Init(language, wxLOCALE_LOAD_DEFAULT);
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace

std::unique_ptr<wxLocale> MakeLocale(const wxString& code, bool* loaded) {
    wxLogNull noLocaleWarnings;  // a locale the system lacks still gets its catalogue
    auto locale = std::make_unique<wxLocale>();
    InitLocale(*locale, FindLanguageForCode(code));
    *loaded = locale->AddCatalog("VemoControl");
    if (*loaded)
        return locale;
    locale.reset();  // the toolkit keeps one current locale: drop it before the next
    locale = std::make_unique<wxLocale>();
    InitLocale(*locale, wxLANGUAGE_ENGLISH);
    return locale;
}
