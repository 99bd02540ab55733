#include <fontconfig/fontconfig.h>

#include <memory>

#include "report/fontfamily.h"

namespace Report {

namespace {

constexpr FcChar32 kSuperscriptsStart = 0x2070;

// fontconfig's objects freed on every path: the sanitizer build's leak list
// leaves fontconfig's own allocations out, so a leak here would not show.
template <class T, void (*Destroy)(T*)>
struct FcDeleter {
    void operator()(T* object) const { Destroy(object); }
};
using PatternPtr = std::unique_ptr<FcPattern, FcDeleter<FcPattern, &FcPatternDestroy>>;
using ObjectSetPtr = std::unique_ptr<FcObjectSet, FcDeleter<FcObjectSet, &FcObjectSetDestroy>>;
using FontSetPtr = std::unique_ptr<FcFontSet, FcDeleter<FcFontSet, &FcFontSetDestroy>>;

}  // namespace

// fontconfig's list of installed fonts of the family, without substitutes.
bool FamilyCoversSuperscripts(const wxString& family) {
    const PatternPtr pattern(FcPatternCreate());
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.utf8_str().data()));
    const ObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, FC_CHARSET, nullptr));
    const FontSetPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcCharSet* characters = nullptr;
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &characters) == FcResultMatch &&
            FcCharSetHasChar(characters, kSuperscriptsStart))
            return true;
    }
    return false;
}

}  // namespace Report
