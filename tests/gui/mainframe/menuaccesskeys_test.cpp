// The menus of the main window as it is built, in English and in every
// language the program has a catalogue for: no two items of one menu (nor two
// menus of the bar) share an access key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/translation.h>

#include "app/language.h"
#include "mainframe/mainframegui.h"
#include "util/accesskey.h"
#include "util/platformpaths.h"

namespace {

// Languages with a compiled catalogue beside the program.
std::vector<std::string> CatalogueLanguages() {
    std::vector<std::string> languages;
    const wxString folder = PlatformPaths::ProgramDataFolder() + "locale";
    wxDir dir(folder);
    wxString name;
    for (bool more = dir.IsOpened() && dir.GetFirst(&name, wxEmptyString, wxDIR_DIRS); more; more = dir.GetNext(&name))
        if (wxFileName::FileExists(folder + "/" + name + "/LC_MESSAGES/VemoControl.mo"))
            languages.push_back(name.utf8_string());
    return languages;
}

void CheckLabels(const std::string& where, const std::vector<wxString>& labels) {
    for (const AccessKeyClash& clash : FindAccessKeyClashes(labels))
        ADD_FAILURE() << where << ": \"" << clash.first << "\" and \"" << clash.second << "\" share the access key "
                      << wxString(clash.key);
}

// A menu's items, and those of its submenus as menus of their own.
int CheckMenu(const std::string& where, const wxMenu& menu) {
    std::vector<wxString> labels;
    int items = 0;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        labels.push_back(item->GetItemLabel());
        ++items;
        if (const wxMenu* sub = item->GetSubMenu())
            items += CheckMenu(where + " > " + item->GetItemLabelText().utf8_string(), *sub);
    }
    CheckLabels(where, labels);
    return items;
}

}  // namespace

TEST(MainWindowMenus, NoTwoItemsOfOneMenuShareAnAccessKey) {
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(PlatformPaths::ProgramDataFolder() + "locale");
    std::vector<std::string> languages = CatalogueLanguages();
    ASSERT_FALSE(languages.empty());
    languages.insert(languages.begin(), "en");
    for (const std::string& language : languages) {
        SCOPED_TRACE(language);
        bool loaded = false;
        const auto locale = MakeLocale(language, &loaded);
        ASSERT_TRUE(loaded || language == "en");
        // The layout alone: its menus are the window's menus.
        auto* frame = new MainFrameGUI("menus");
        const wxMenuBar* bar = frame->GetMenuBar();
        ASSERT_NE(bar, nullptr);
        std::vector<wxString> titles;
        int items = 0;
        for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
            titles.push_back(bar->GetMenuLabel(i));
            items += CheckMenu(language + " " + bar->GetMenuLabelText(i).utf8_string(), *bar->GetMenu(i));
        }
        CheckLabels(language + " menu bar", titles);
        EXPECT_EQ(titles.size(), 3u);
        EXPECT_EQ(items, 9 + 10 + 2);
        frame->Destroy();
    }
}
