// Every label of every window is named on that window's help page, in
// English and in German: one row per window, the page it belongs to and how
// the test opens it from the main window.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/translation.h>

#include "app/language.h"
#include "help/chmarchive.h"
#include "helpwindows.h"
#include "help/showhelp.h"
#include "mainframetest.h"
#include "util/platformpaths.h"

namespace {

using namespace helpwindows;

std::string Collapse(const std::string& text) {
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

// The words a reader sees on a page: tags gone, entities decoded.
std::string PageText(const std::string& html) {
    std::string text = std::regex_replace(html, std::regex("<[^>]*>"), " ");
    const std::pair<const char*, const char*> entities[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&nbsp;", " "}};
    for (const auto& [entity, character] : entities)
        text = std::regex_replace(text, std::regex(entity), character);
    return Collapse(text);
}

// The labels of a window and its shown children, as the user reads them.
void CollectLabels(wxWindow* window, const std::set<std::string>& valueNames, std::vector<std::string>& labels) {
    if (!window->IsShown() || valueNames.count(window->GetName().utf8_string()))
        return;
    wxString label;
    if (dynamic_cast<wxStaticText*>(window) || dynamic_cast<wxButton*>(window) ||
        dynamic_cast<wxCheckBox*>(window) || dynamic_cast<wxRadioButton*>(window) ||
        dynamic_cast<wxStaticBox*>(window))
        label = static_cast<wxControl*>(window)->GetLabelText();
    if (auto* list = dynamic_cast<wxListCtrl*>(window))
        for (int column = 0; column < list->GetColumnCount(); ++column) {
            wxListItem item;
            item.SetMask(wxLIST_MASK_TEXT);
            list->GetColumn(column, item);
            labels.push_back(Collapse(item.GetText().utf8_string()));
        }
    // Values (numbers, "ChA: 1000 cps") carry no letters of a label.
    if (label.find_first_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") != wxString::npos)
        labels.push_back(Collapse(label.utf8_string()));
    for (wxWindow* child : window->GetChildren())
        if (!child->IsTopLevel())
            CollectLabels(child, valueNames, labels);
}

class HelpCoverageTest : public MainFrameTest {};

TEST_F(HelpCoverageTest, EveryLabelIsNamedOnItsWindowsPage) {
    StartSim({"--fw", "242", "--dettype", "2"});
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(PlatformPaths::ProgramDataFolder() + "locale");
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        bool loaded = false;
        const auto locale = MakeLocale(language, &loaded);
        ASSERT_TRUE(loaded || std::string(language) == "en");
        const ChmArchive help(
            HelpFilePath(PlatformPaths::ProgramDataFolder(), locale->GetCanonicalName(), wxFileExists).utf8_string());
        ASSERT_TRUE(help.IsOpen());
        OpenFrame();
        ASSERT_TRUE(WaitConnected(15000));
        for (const WindowRow& row : Windows()) {
            const auto page = help.Read(std::string("/") + row.page + ".html");
            ASSERT_TRUE(page) << row.page;
            const std::string text = PageText(*page);
            std::vector<std::string> labels;
            row.open({frame_, sim_.get()}, [&](wxWindow* w) { CollectLabels(w, row.valueNames, labels); });
            ASSERT_TRUE(WaitConnected(15000)) << "after " << row.window;
            EXPECT_FALSE(labels.empty()) << row.window;
            for (const std::string& label : labels)
                EXPECT_NE(text.find(label), std::string::npos)
                    << row.window << ": \"" << label << "\" is not on " << row.page << ".html";
        }
        CloseFrame();
    }
}

}  // namespace
