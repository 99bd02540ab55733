#include "app/language.h"

#include <wx/intl.h>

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
