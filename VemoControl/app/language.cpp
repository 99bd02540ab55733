#include "app/language.h"

#include <wx/intl.h>
#include <wx/log.h>

int FindLanguageForCode(const wxString& code) {
    if (code.empty())
        return wxLANGUAGE_DEFAULT;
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
    return byPrefix == wxLANGUAGE_UNKNOWN ? wxLANGUAGE_ENGLISH : byPrefix;
}

std::unique_ptr<wxLocale> MakeLocale(const wxString& code, bool* loaded) {
    wxLogNull noLocaleWarnings;  // a locale the system lacks still gets its catalogue
    auto locale = std::make_unique<wxLocale>();
    locale->Init(FindLanguageForCode(code), wxLOCALE_LOAD_DEFAULT);
    *loaded = locale->AddCatalog("VemoControl");
    if (*loaded)
        return locale;
    locale.reset();  // the toolkit keeps one current locale: drop it before the next
    locale = std::make_unique<wxLocale>();
    locale->Init(wxLANGUAGE_ENGLISH, wxLOCALE_LOAD_DEFAULT);
    return locale;
}
