// Every menu of the main window reaches each of its items that has an access
// key by a key of its own, in English and in every catalogue of the source
// tree, and every item marked in English is marked in each translation. The
// catalogues are compiled here, so the check sees them as they are now.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/translation.h>

#include "mainframe/mainmenus.h"
#include "tempdir.h"
#include "toolprocess.h"
#include "util/accesskey.h"

namespace {

// The source tree, of which the test data folder is a part.
std::string SourceTree() {
    const std::string data = VEMO_TEST_DATA_DIR;
    return data.substr(0, data.rfind("/tests/data"));
}

// Loads the one compiled catalogue it is given, whatever language is asked.
class CatalogueFileLoader : public wxTranslationsLoader {
public:
    explicit CatalogueFileLoader(const std::string& path) : path_(path) {}
    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString&) override {
        return wxMsgCatalog::CreateFromFile(wxString::FromUTF8(path_), domain);
    }
    wxArrayString GetAvailableTranslations(const wxString&) const override { return wxArrayString(); }

private:
    std::string path_;
};

// The languages of the source tree's catalogues (locale/<language>.po).
std::vector<std::filesystem::path> Catalogues() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(SourceTree() + "/locale"))
        if (entry.path().extension() == ".po")
            files.push_back(entry.path());
    return files;
}

// Access keys marked in one menu: every clash is a failure naming both labels.
int CheckMenu(const std::string& language, const wxString& menu, const std::vector<wxString>& labels) {
    for (const AccessKeyClash& clash : FindAccessKeyClashes(labels))
        ADD_FAILURE() << language << ", menu " << menu << ": \"" << clash.first << "\" and \"" << clash.second
                      << "\" share the access key " << wxString(clash.key);
    int marked = 0;
    for (const wxString& label : labels)
        marked += AccessKey(label) != 0;
    return marked;
}

// Every menu and the menu bar's titles in one language; the number of keys
// marked, so that a check that finds nothing to compare shows.
int CheckAllMenus(const std::string& language, const std::function<wxString(const char*)>& translate) {
    std::vector<wxString> titles;
    int marked = 0;
    for (const MainMenu& menu : MainMenus()) {
        titles.push_back(translate(menu.title));
        std::vector<wxString> labels;
        for (const MainMenuItem& item : menu.items)
            if (item.id != wxID_SEPARATOR)
                labels.push_back(translate(item.label));
        marked += CheckMenu(language, titles.back(), labels);
    }
    return marked + CheckMenu(language, "bar", titles);
}

// Every title and item that English reaches by an access key, the language
// reaches by one too: a translation that drops the mark leaves the user of
// the keyboard without the command.
void ExpectMarkedWhereEnglishIs(const std::string& language, const std::function<wxString(const char*)>& translate) {
    std::vector<const char*> texts;
    for (const MainMenu& menu : MainMenus()) {
        texts.push_back(menu.title);
        for (const MainMenuItem& item : menu.items)
            if (item.id != wxID_SEPARATOR)
                texts.push_back(item.label);
    }
    for (const char* text : texts) {
        if (AccessKey(wxString::FromUTF8(text)) != 0) {
            EXPECT_NE(AccessKey(translate(text)), 0)
                << language << ": \"" << translate(text) << "\" (\"" << text << "\") has no access key";
        }
    }
}

}  // namespace

TEST(MainMenus, NoTwoItemsOfOneMenuShareAnAccessKeyInAnyLanguage) {
    // &File, &Help; &Print, Pre&view, P&DF, Page &Setup, &Quit; &About.
    EXPECT_EQ(CheckAllMenus("en", [](const char* text) { return wxString::FromUTF8(text); }), 8);
    const std::vector<std::filesystem::path> catalogues = Catalogues();
    ASSERT_FALSE(catalogues.empty());
    TempDir tmp;
    for (const std::filesystem::path& po : catalogues) {
        const std::string language = po.stem().string();
        SCOPED_TRACE(language);
        const std::string mo = tmp / (language + ".mo");
        const ToolResult compiled = RunTool("/usr/bin/msgfmt", {"-o", mo, po.string()});
        ASSERT_EQ(compiled.code, 0) << compiled.err;
        wxTranslations translations;
        translations.SetLoader(new CatalogueFileLoader(mo));
        translations.SetLanguage(wxString::FromUTF8(language));
        ASSERT_TRUE(translations.AddCatalog("VemoControl"));
        const auto translate = [&](const char* text) {
            const wxString* translated = translations.GetTranslatedString(text, "VemoControl");
            return translated ? *translated : wxString::FromUTF8(text);
        };
        EXPECT_EQ(CheckAllMenus(language, translate), 8);
        ExpectMarkedWhereEnglishIs(language, translate);
    }
}
