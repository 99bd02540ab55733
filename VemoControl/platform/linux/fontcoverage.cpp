#include <fontconfig/fontconfig.h>

#include "report/fontfamily.h"

namespace Report {

namespace {
constexpr FcChar32 kSuperscriptsStart = 0x2070;
}  // namespace

// fontconfig's list of installed fonts of the family, without substitutes.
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

}  // namespace Report
