#include "report/fontfamily.h"

#include <fontconfig/fontconfig.h>

namespace Report {

namespace {

const wchar_t* const kFamilies[] = {L"Arial", L"Arial Unicode MS", L"Segoe UI", L"Lucida Sans Unicode"};
constexpr FcChar32 kSuperscriptsStart = 0x2070;

}  // namespace

wxString ChooseFontFamily(const std::function<bool(const wxString& family)>& coversSuperscripts) {
    for (const wchar_t* family : kFamilies)
        if (coversSuperscripts(family))
            return family;
    return kFamilies[0];
}

bool FamilyCoversSuperscripts(const wxString& family) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.utf8_str().data()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_CHARSET, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    bool covers = false;
    for (int i = 0; fonts && i < fonts->nfont && !covers; ++i) {
        FcCharSet* characters = nullptr;
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &characters) == FcResultMatch)
            covers = FcCharSetHasChar(characters, kSuperscriptsStart);
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return covers;
}

const wxString& ReportFontFamily() {
    static const wxString family = ChooseFontFamily(FamilyCoversSuperscripts);
    return family;
}

}  // namespace Report
