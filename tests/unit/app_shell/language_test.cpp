/*
 * Checks how a language code is mapped to a wxWidgets language, and that MakeLocale loads the
 * German catalogue from the program's data folder. For an unknown code the same text stays
 * untranslated.
 */
#include <gtest/gtest.h>

#include <wx/translation.h>

#include "app/language.h"
#include "util/platformpaths.h"

TEST(FindLanguageForCode, MatchesCanonicalNameDescriptionOrLanguagePart) {
    struct Case {
        const char* code;
        int language;
    };
    // Matching ignores case (DE_de), accepts a description (german) and falls back to the language
    // part (de). An unknown code gives English; an empty one gives the default.
    const Case cases[] = {
        {"", wxLANGUAGE_DEFAULT},
        {"de_DE", wxLANGUAGE_GERMAN_GERMANY},
        {"DE_de", wxLANGUAGE_GERMAN_GERMANY},
        {"german", wxLANGUAGE_GERMAN},
        {"de_AT", wxLANGUAGE_GERMAN_AUSTRIAN},
        {"de", wxLANGUAGE_GERMAN},
        {"fr", wxLANGUAGE_FRENCH},
        {"xx", wxLANGUAGE_ENGLISH},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindLanguageForCode(c.code), c.language) << c.code;
}

// The catalogue is looked up below the program's data folder, which in the
// build tree is the folder of the executables.
TEST(MakeLocale, GermanCatalogueLoadsEvenWithoutASystemLocale) {
    // The lookup prefix must be added before MakeLocale, so the catalogue under the locale folder
    // is found when the locale is made.
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(PlatformPaths::ProgramDataFolder() + "locale");
    bool loaded = false;
    auto locale = MakeLocale("de", &loaded);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(locale->GetCanonicalName(), "de_DE");
    EXPECT_EQ(wxGetTranslation("Root folder does not exist."), wxString::FromUTF8("Der Stammordner existiert nicht."));
    // The German locale is destroyed before the next one is made, so the second check sees only
    // the fallback locale.
    locale.reset();
    auto english = MakeLocale("xx", &loaded);
    EXPECT_EQ(wxGetTranslation("Root folder does not exist."), "Root folder does not exist.");
}
