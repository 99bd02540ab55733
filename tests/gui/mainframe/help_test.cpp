// The about box, the help and the language dialog from the main window.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/html/htmlwin.h>
#include <wx/html/helpwnd.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include "dialogdriver.h"
#include "dialogs/aboutdlg.h"
#include "dialogs/changelanguagedialog.h"
#include "app/language.h"
#include "help/showhelp.h"
#include "helpwindows.h"
#include "mainframetest.h"
#include "util/platformpaths.h"

namespace {

using helpwindows::SendMenu;

std::string Text(wxWindow* window, const char* name) {
    auto* text = Find<wxStaticText>(window, name);
    return text ? text->GetLabel().utf8_string() : std::string("<none>");
}

// The help window's page window, or nullptr when no help is shown.
wxHtmlWindow* HelpPageWindow() {
    HelpController* help = GetHelpController();
    if (!help || !help->Window() || !help->Window()->IsShown())
        return nullptr;
    auto* html = dynamic_cast<wxHtmlWindow*>(wxWindow::FindWindowByName("htmlWindow", help->Window()));
    if (!html) {
        // The toolkit gives its help page window no name: take the first one.
        wxWindowList pending = help->Window()->GetChildren();
        while (!pending.empty() && !html) {
            wxWindow* w = pending.front();
            pending.pop_front();
            html = dynamic_cast<wxHtmlWindow*>(w);
            for (wxWindow* child : w->GetChildren())
                pending.push_back(child);
        }
    }
    return html;
}

// The page the help window shows, or empty when none is shown.
wxString OpenedHelpPage() {
    wxHtmlWindow* html = HelpPageWindow();
    return html ? html->GetOpenedPage() : wxString();
}

wxString OpenedHelpTitle() {
    wxHtmlWindow* html = HelpPageWindow();
    return html ? html->GetOpenedPageTitle() : wxString();
}

// Over a modal dialog the help window takes the input and the help call
// returns only when it is closed: read the page it shows, then close it.
class HelpPageReader : public wxEvtHandler {
public:
    wxString page;
    wxString title;

    void ReadThenClose() {
        CallAfter([this] {
            page = OpenedHelpPage();
            title = OpenedHelpTitle();
            if (page.empty() && ++tries_ < 500) {
                wxMilliSleep(10);
                ReadThenClose();
                return;
            }
            if (HelpController* help = GetHelpController())
                if (help->Window())
                    help->Window()->Close(true);
        });
    }

private:
    int tries_ = 0;
};

void CloseHelpWindow() {
    if (HelpController* help = GetHelpController())
        if (wxWindow* window = help->Window())
            window->Close(true);
    PumpFor(100);
}

}  // namespace

class HelpTest : public MainFrameTest {};

TEST_F(HelpTest, AboutBoxWithoutDevice) {
    OpenFrame();
    ASSERT_TRUE(WaitDisconnected(15000));
    DialogDriver<AboutDlg> driver([&](AboutDlg& d) {
        EXPECT_EQ(d.GetTitle(), "About Vemo Control");
        EXPECT_EQ(Text(&d, "aboutName"), "Vemo Control");
        EXPECT_EQ(Text(&d, "aboutVersion"), "Version 1.2.0 Build 310");
        EXPECT_EQ(Text(&d, "aboutInfo"), "No communication to device");
        auto* ok = dynamic_cast<wxButton*>(d.FindWindow(wxID_OK));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->GetLabel(), "OK");
        // Name, notice and version above the information line, OK below it.
        EXPECT_LT(Find<wxWindow>(&d, "aboutVersion")->GetRect().GetBottom(),
                  Find<wxWindow>(&d, "aboutInfo")->GetRect().GetTop());
        EXPECT_LT(Find<wxWindow>(&d, "aboutInfo")->GetRect().GetBottom(), ok->GetRect().GetTop());
        Screenshot(&d, "about-nodevice-en");
        PressOk(d);
    });
    SendMenu(frame_, wxID_ABOUT);
    EXPECT_TRUE(driver.Ran());
}

// Detector type 0 has no head description: the line ends after ": ".
TEST_F(HelpTest, AboutBoxWithDevice) {
    StartSim({"--fw", "242", "--serial", "4321", "--dettype", "0"});
    OpenFrame();
    ASSERT_TRUE(WaitConnected(15000));
    DialogDriver<AboutDlg> driver([&](AboutDlg& d) {
        EXPECT_EQ(Text(&d, "aboutInfo"), "Device: Vemo Rev 2.42, SN 4321, FPGA Rev 3\nDetector: ");
        Screenshot(&d, "about-device-en");
    });
    SendMenu(frame_, wxID_ABOUT);
    EXPECT_TRUE(driver.Ran());
}

TEST_F(HelpTest, HelpContentsShowsTheContentsPage) {
    OpenFrame();
    ASSERT_TRUE(WaitDisconnected(15000));
    SendMenu(frame_, wxID_HELP);
    ASSERT_TRUE(PumpUntil([] { return !OpenedHelpPage().empty(); }, 5000)) << "no help window";
    EXPECT_TRUE(OpenedHelpPage().EndsWith("VemoControlHelp.chm#chmlib:/index.html")) << OpenedHelpPage();
    EXPECT_TRUE(catcher_->Messages().empty() ||
                catcher_->Messages().back() != "Sorry, online help is not available.");
    GetHelpController()->Window()->SetSize(900, 640);
    Screenshot(GetHelpController()->Window(), "help-contents-en");
    CloseHelpWindow();
}

TEST_F(HelpTest, LanguageDialogHelpShowsItsPage) {
    OpenFrame();
    ASSERT_TRUE(WaitDisconnected(15000));
    HelpPageReader reader;
    DialogDriver<ChangeLanguageDialog> driver([&](ChangeLanguageDialog& d) {
        reader.ReadThenClose();
        PressButton(d, wxID_HELP);
        EXPECT_TRUE(reader.page.EndsWith("#chmlib:/ChangeLanguagedialogbox.html")) << reader.page;
        EXPECT_TRUE(d.IsModal()) << "the dialog stays open under its help";
    });
    SendMenu(frame_, MainFrame::ID_CHANGE_LANGUAGE);
    EXPECT_TRUE(driver.Ran());
    CloseHelpWindow();
}

// A program that runs in German (chosen in an earlier run) opens the German
// help file's page from the language dialog's Help button.
TEST_F(HelpTest, LanguageDialogHelpInGermanShowsTheGermanPage) {
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(PlatformPaths::ProgramDataFolder() + "locale");
    bool loaded = false;
    const auto locale = MakeLocale("de_DE", &loaded);
    ASSERT_TRUE(loaded);
    OpenFrame();
    ASSERT_TRUE(WaitDisconnected(15000));
    HelpPageReader reader;
    DialogDriver<ChangeLanguageDialog> driver([&](ChangeLanguageDialog& d) {
        EXPECT_EQ(d.GetTitle().utf8_string(), "Sprache \xC3\xA4ndern");
        reader.ReadThenClose();
        PressButton(d, wxID_HELP);
        EXPECT_TRUE(reader.page.EndsWith("VemoControlHelp_de.chm#chmlib:/ChangeLanguagedialogbox.html"))
            << reader.page;
        EXPECT_EQ(reader.title.utf8_string(), "Sprache \xC3\xA4ndern");
    });
    SendMenu(frame_, MainFrame::ID_CHANGE_LANGUAGE);
    EXPECT_TRUE(driver.Ran());
    CloseHelpWindow();
}

// A help file that is missing or not a help file, or no controller at all:
// the same exclamation box, owned by the given window or the top window.
TEST_F(HelpTest, HelpNotAvailable) {
    OpenFrame();
    ASSERT_TRUE(WaitDisconnected(15000));
    WriteFileText(tmp_ / "broken.chm", "not a compiled help file");
    struct Case {
        std::string file;  // empty: no controller
        const char* topic;
    };
    const Case cases[] = {
        {tmp_ / "missing.chm", ""},
        {tmp_ / "missing.chm", "ChangeLanguagedialogbox"},
        {tmp_ / "broken.chm", ""},
        {std::string(VEMO_BIN_DIR) + "/VemoControlHelp.chm", "NoSuchTopic"},
        {"", ""},
        {"", "ChangeLanguagedialogbox"},
    };
    for (const Case& c : cases) {
        if (c.file.empty())
            DeleteHelpController();
        else
            CreateHelpController(frame_, c.file);
        const size_t before = catcher_->Messages().size();
        ShowHelp(c.topic, c.file.empty() ? nullptr : frame_.get());
        ASSERT_EQ(catcher_->Messages().size(), before + 1) << c.file << " " << c.topic;
        EXPECT_EQ(catcher_->Messages().back(), "Sorry, online help is not available.");
        EXPECT_EQ(catcher_->Captions().back(), "Vemo Control");
    }
}

// No stored language: English preselected; Deutsch chosen stores de_DE and
// tells that it counts from the next start.
TEST_F(HelpTest, ChoosingDeutschStoresItForTheNextStart) {
    // The program's own store: a file written at once.
    const std::string store = tmp_ / "home/.config/Vemo Control.conf";
    delete wxConfigBase::Set(new wxFileConfig("Vemo Control", wxEmptyString, store, wxEmptyString,
                                              wxCONFIG_USE_LOCAL_FILE));
    OpenFrame();
    ASSERT_TRUE(WaitDisconnected(15000));
    DialogDriver<ChangeLanguageDialog> driver([&](ChangeLanguageDialog& d) {
        EXPECT_EQ(d.GetTitle(), "Change Language");
        auto* list = Find<wxListBox>(&d, "languages");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetCount(), 2u);
        EXPECT_EQ(list->GetString(0), "English");
        EXPECT_EQ(list->GetString(1), "Deutsch");
        EXPECT_EQ(d.GetSelection(), 0);
        Screenshot(&d, "changelanguage-en");
        list->SetSelection(1);
        PressOk(d);
    });
    const size_t before = catcher_->Messages().size();
    SendMenu(frame_, MainFrame::ID_CHANGE_LANGUAGE);
    ASSERT_TRUE(driver.Ran());
    EXPECT_EQ(wxConfigBase::Get()->Read("LastUsed/Language", "none"), "de_DE");
    ASSERT_EQ(catcher_->Messages().size(), before + 1);
    EXPECT_EQ(catcher_->Messages().back(), "New language will be used on next start of the application.");
    EXPECT_EQ(catcher_->Captions().back(), "Vemo Control");
    // Stored in the file at once, not only when the program ends.
    EXPECT_NE(ReadFileText(store).find("Language=de_DE"), std::string::npos) << ReadFileText(store);
    // The running program keeps its language.
    EXPECT_EQ(wxGetTranslation("Change Language"), "Change Language");
}

// Stored de_DE preselects Deutsch; a double click on English chooses it as
// OK does; Cancel stores nothing and says nothing.
TEST_F(HelpTest, LanguageDialogPreselectionDoubleClickAndCancel) {
    OpenFrame();
    ASSERT_TRUE(WaitDisconnected(15000));
    wxConfigBase::Get()->Write("LastUsed/Language", "de_DE");
    {
        DialogDriver<ChangeLanguageDialog> doubleClick([&](ChangeLanguageDialog& d) {
            EXPECT_EQ(d.GetSelection(), 1);
            auto* list = Find<wxListBox>(&d, "languages");
            list->SetSelection(0);
            wxCommandEvent event(wxEVT_LISTBOX_DCLICK, list->GetId());
            event.SetEventObject(list);
            event.SetInt(0);
            list->GetEventHandler()->ProcessEvent(event);
        });
        SendMenu(frame_, MainFrame::ID_CHANGE_LANGUAGE);
        ASSERT_TRUE(doubleClick.Ran());
    }
    EXPECT_EQ(wxConfigBase::Get()->Read("LastUsed/Language", "none"), "en");

    const size_t before = catcher_->Messages().size();
    DialogDriver<ChangeLanguageDialog> cancel([&](ChangeLanguageDialog& d) {
        Find<wxListBox>(&d, "languages")->SetSelection(1);
        PressButton(d, wxID_CANCEL);
    });
    SendMenu(frame_, MainFrame::ID_CHANGE_LANGUAGE);
    ASSERT_TRUE(cancel.Ran());
    EXPECT_EQ(wxConfigBase::Get()->Read("LastUsed/Language", "none"), "en");
    EXPECT_EQ(catcher_->Messages().size(), before);
}

// Pictures of every window in English and German, for the help's images
// (scripts/help-screenshots.sh) and for a look: help-<image>-<language>.png.
TEST_F(HelpTest, Screenshots) {
    if (!std::getenv("VEMO_SCREENSHOT_DIR"))
        GTEST_SKIP() << "VEMO_SCREENSHOT_DIR not set";
    StartSim({"--fw", "242", "--dettype", "2", "--serial", "4321"});
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(PlatformPaths::ProgramDataFolder() + "locale");
    for (const char* language : {"en", "de"}) {
        bool loaded = false;
        const auto locale = MakeLocale(language, &loaded);
        ASSERT_TRUE(loaded || std::string(language) == "en");
        OpenFrame();
        ASSERT_TRUE(WaitConnected(15000));
        PumpFor(6000);  // a few chart columns
        for (const helpwindows::WindowRow& row : helpwindows::Windows()) {
            row.open({frame_, sim_.get()},
                     [&](wxWindow* w) { Screenshot(w, std::string("help-") + row.image + "-" + language); });
            ASSERT_TRUE(WaitConnected(15000)) << row.window;
        }
        SendMenu(frame_, wxID_HELP);
        ASSERT_TRUE(PumpUntil([] { return !OpenedHelpPage().empty(); }, 5000));
        GetHelpController()->Window()->SetSize(900, 640);
        PumpFor(300);
        Screenshot(GetHelpController()->Window(), std::string("help-contents-") + language);
        CloseHelpWindow();
        CloseFrame();
    }
}
