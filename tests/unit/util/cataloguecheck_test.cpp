// The catalogue check's rule on the form of a translation
// (scripts/check-translations.py): as many sentences as the original, and
// the same placeholders.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "tempdir.h"
#include "toolprocess.h"

namespace {

// The source tree, of which the test data folder is a part.
std::string SourceTree() {
    const std::string data = VEMO_TEST_DATA_DIR;
    return data.substr(0, data.rfind("/tests/data"));
}

const char kHeader[] =
    "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
    "\"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n";

int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

TEST(CatalogueCheck, SentencesAndPlaceholdersAsInTheOriginal) {
    struct Case {
        const char* entry;
        bool accepted;
    };
    const Case cases[] = {
        {"msgid \"Searching the local networks...\"\n"
         "msgstr \"Die lokalen Netzwerke werden durchsucht...\"\n",
         true},
        // A second sentence glued on, with and without a blank between.
        {"msgid \"Searching the local networks...\"\n"
         "msgstr \"Die lokalen Netzwerke werden durchsucht...\"\n"
         "\"Bitte stellen Sie sicher, dass das Ger\xC3\xA4t eingeschaltet ist.\"\n",
         false},
        {"msgid \"Root folder does not exist.\"\n"
         "msgstr \"Der Stammordner existiert nicht. Bitte neu installieren.\"\n",
         false},
        {"msgid \"Please reinstall the application!\"\nmsgstr \"Bitte neu installieren!\"\n", true},
        {"msgid \"There was a problem printing.\\nPerhaps your printer is not set correctly?\"\n"
         "msgstr \"Beim Drucken gab es ein Problem.\\nIst der Drucker richtig eingestellt?\"\n",
         true},
        {"msgid \"There was a problem printing.\\nPerhaps your printer is not set correctly?\"\n"
         "msgstr \"Beim Drucken gab es ein Problem, der Drucker ist nicht richtig eingestellt.\"\n",
         false},
        // Abbreviations end no sentence.
        {"msgid \"Max Range:\"\nmsgstr \"Max. Bereich:\"\n", true},
        {"msgid \"language of the texts, e.g. de\"\nmsgstr \"Sprache der Texte, z. B. de\"\n", true},
        {"msgid \"Page %d of %d\"\nmsgstr \"Seite %d von %d\"\n", true},
        {"msgid \"Page %d of %d\"\nmsgstr \"Seite %d\"\n", false},
        {"msgid \"Could not open log file %s\"\nmsgstr \"Protokolldatei %d nicht ge\xC3\xB6" "ffnet\"\n", false},
        {"msgid \"%s: %d\"\nmsgstr \"%d: %s\"\n", false},
        {"msgid \"%1$s of %2$s\"\nmsgstr \"%2$s von %1$s\"\n", true},
        {"msgid \"Rev %d.%02d\"\nmsgstr \"Rev. %d.%02d\"\n", true},
        {"msgid \"100%% done\"\nmsgstr \"100 %% fertig\"\n", true},
        {"msgid \"100%% done\"\nmsgstr \"100 % fertig\"\n", false},
        {"msgid \"%d file\"\nmsgid_plural \"%d files\"\nmsgstr[0] \"%d Datei\"\nmsgstr[1] \"%d Dateien\"\n", true},
        {"msgid \"%d file\"\nmsgid_plural \"%d files\"\nmsgstr[0] \"%d Datei\"\nmsgstr[1] \"Dateien\"\n", false},
        // Not translated yet, or marked as needing work: not checked here.
        {"msgid \"Page %d of %d\"\nmsgstr \"\"\n", true},
        {"#, fuzzy\nmsgid \"Page %d of %d\"\nmsgstr \"Seite\"\n", true},
    };
    // One catalogue with every case, each told apart by the line it starts on.
    TempDir tmp;
    std::string po = kHeader;
    std::vector<int> lines;
    for (const Case& c : cases) {
        lines.push_back(Lines(po) + 1);
        po += c.entry + std::string("\n");
    }
    WriteFileText(tmp / "xx.po", po);
    const ToolResult result =
        RunTool("/usr/bin/python3", {SourceTree() + "/scripts/check-translations.py", tmp / "xx.po"});
    EXPECT_EQ(result.code, 1) << result.err;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const bool reported = result.err.find("xx.po:" + std::to_string(lines[i]) + ":") != std::string::npos;
        EXPECT_EQ(reported, !cases[i].accepted) << cases[i].entry << result.err;
    }
}
