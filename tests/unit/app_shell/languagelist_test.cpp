// The languages the language dialog offers, read from languages.xml.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/languagelist.h"
#include "tempdir.h"

namespace {

// names and codes are compared in order; preselected is an index into them.
struct Case {
    const char* name;
    const char* xml;  // nullptr: no file
    const char* current;
    std::vector<std::string> names;
    std::vector<std::string> codes;
    int preselected;
};

// Entries use short ids. The expected lists show them coming back as full codes: de becomes de_DE,
// fr becomes fr_FR.
const char* const kGermanAndFrench =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<languages>\n"
    "  <language id=\"de\">Deutsch</language>\n  <language id=\"fr\">Fran\xC3\xA7" "ais</language>\n"
    "</languages>\n";

// A missing, malformed or wrongly rooted file leaves English alone. Entries with an unknown id, no
// text, no id or an empty id are dropped, and nested language elements are ignored. preselected is
// the index whose code equals the current one, else 0. When two entries match, the later one wins:
// de and de_DE both give de_DE, so index 2.
const Case kCases[] = {
    {"no file", nullptr, "de_DE", {"English"}, {"en"}, 0},
    {"broken file", "<languages><language id=\"de\">Deutsch</languages>", "de_DE", {"English"}, {"en"}, 0},
    {"no languages element", "<sprachen><language id=\"de\">Deutsch</language></sprachen>", "de_DE",
     {"English"}, {"en"}, 0},
    {"stored de_DE", kGermanAndFrench, "de_DE", {"English", "Deutsch", "Fran\xC3\xA7" "ais"},
     {"en", "de_DE", "fr_FR"}, 1},
    {"stored fr_FR", kGermanAndFrench, "fr_FR", {"English", "Deutsch", "Fran\xC3\xA7" "ais"},
     {"en", "de_DE", "fr_FR"}, 2},
    // Written by hand: no entry's code is exactly "de".
    {"stored de", kGermanAndFrench, "de", {"English", "Deutsch", "Fran\xC3\xA7" "ais"}, {"en", "de_DE", "fr_FR"}, 0},
    {"stored en", kGermanAndFrench, "en", {"English", "Deutsch", "Fran\xC3\xA7" "ais"}, {"en", "de_DE", "fr_FR"}, 0},
    {"id xx, no text, no id, empty id",
     "<languages><language id=\"xx\">Xish</language><language id=\"de\"></language>"
     "<language>Deutsch</language><language id=\"\">Leer</language><language id=\"fr\">Fran\xC3\xA7" "ais</language>"
     "</languages>",
     "fr_FR", {"English", "Fran\xC3\xA7" "ais"}, {"en", "fr_FR"}, 1},
    {"only direct children count",
     "<languages><group><language id=\"de\">Deutsch</language></group></languages>", "de_DE", {"English"}, {"en"}, 0},
    {"a later match replaces an earlier one",
     "<languages><language id=\"de\">Deutsch</language><language id=\"de_DE\">Deutsch (Deutschland)</language>"
     "</languages>",
     "de_DE", {"English", "Deutsch", "Deutsch (Deutschland)"}, {"en", "de_DE", "de_DE"}, 2},
};

}  // namespace

TEST(ReadLanguageList, OffersEnglishThenTheUsableEntries) {
    for (const Case& c : kCases) {
        // A fresh folder per case; the file is written only when xml is not null.
        TempDir tmp;
        const std::string path = tmp / "languages.xml";
        if (c.xml)
            WriteFileText(path, c.xml);
        const LanguageList list = ReadLanguageList(wxString::FromUTF8(path), c.current);
        std::vector<std::string> names, codes;
        for (const wxString& n : list.names)
            names.push_back(n.utf8_string());
        for (const wxString& code : list.codes)
            codes.push_back(code.utf8_string());
        EXPECT_EQ(names, c.names) << c.name;
        EXPECT_EQ(codes, c.codes) << c.name;
        EXPECT_EQ(list.preselected, c.preselected) << c.name;
    }
}

// The file the program ships offers German beside English.
TEST(ReadLanguageList, ShippedFileOffersDeutsch) {
    // Relies on the shipped languages.xml offering exactly one entry beside English.
    const LanguageList list =
        ReadLanguageList(wxString(VEMO_BIN_DIR) + "/languages.xml", "de_DE");
    ASSERT_EQ(list.names.size(), 2u);
    EXPECT_EQ(list.names[1], "Deutsch");
    EXPECT_EQ(list.codes[1], "de_DE");
    EXPECT_EQ(list.preselected, 1);
}
