#include "app/languagelist.h"

#include <tinyxml2.h>
#include <wx/intl.h>

#include "app/language.h"

namespace {

// The canonical code of an id the toolkit's table knows, else empty. The
// toolkit's table names a language without its region ("de"); the locale,
// and so the code stored on a first start, carries it ("de_DE").
wxString CanonicalCode(const wxString& id) {
    const wxLanguageInfo* info = wxLocale::GetLanguageInfo(FindKnownLanguage(id));
    return info ? info->GetCanonicalWithRegion() : wxString();
}

}  // namespace

LanguageList ReadLanguageList(const wxString& xmlPath, const wxString& currentCode) {
    LanguageList list{{wxS("English")}, {wxS("en")}, 0};
    tinyxml2::XMLDocument document;
    if (document.LoadFile(xmlPath.utf8_string().c_str()) != tinyxml2::XML_SUCCESS)
        return list;
    const tinyxml2::XMLElement* languages = document.FirstChildElement("languages");
    if (!languages)
        return list;
    for (const tinyxml2::XMLElement* entry = languages->FirstChildElement("language"); entry;
         entry = entry->NextSiblingElement("language")) {
        const char* text = entry->GetText();
        const char* id = entry->Attribute("id");
        if (!text || !*text || !id || !*id)
            continue;
        const wxString code = CanonicalCode(wxString::FromUTF8(id));
        if (code.empty())
            continue;
        list.names.push_back(wxString::FromUTF8(text));
        list.codes.push_back(code);
        if (code == currentCode)
            list.preselected = static_cast<int>(list.codes.size()) - 1;
    }
    return list;
}
