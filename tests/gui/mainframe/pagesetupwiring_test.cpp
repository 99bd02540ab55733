// The page setup's way in and out: the page setup dialog's result reaches
// the print setting, and the main window stores orientation and margins in
// the user settings when it closes.
#include <gtest/gtest.h>

#include <wx/fileconf.h>
#include <wx/printdlg.h>

#include "mainframetest.h"
#include "report/pagesetup.h"

class PageSetupWiringTest : public MainFrameTest {};

// Orientation and margins reach the user settings store when the main
// window closes, and only then.
TEST_F(PageSetupWiringTest, ClosingTheMainWindowStoresThePageSetup) {
    delete wxConfigBase::Set(new wxFileConfig("Vemo Control", wxEmptyString, tmp_ / "home/.config/Vemo Control.conf",
                                              wxEmptyString, wxCONFIG_USE_LOCAL_FILE));
    OpenFrame();
    ASSERT_TRUE(WaitDisconnected(15000));
    PageSetup::PrintData().SetOrientation(wxLANDSCAPE);
    PageSetup::PageSetupData().SetMarginTopLeft(wxPoint(15, 25));
    PageSetup::PageSetupData().SetMarginBottomRight(wxPoint(5, 7));
    wxConfigBase* config = wxConfigBase::Get();
    EXPECT_FALSE(config->HasEntry("/LastUsed/OrientLandscape"));
    CloseFrame();
    EXPECT_TRUE(config->ReadBool("/LastUsed/OrientLandscape", false));
    EXPECT_EQ(config->ReadLong("/LastUsed/LeftPaperMargin", 0), 15);
    EXPECT_EQ(config->ReadLong("/LastUsed/TopPaperMargin", 0), 25);
    EXPECT_EQ(config->ReadLong("/LastUsed/RightPaperMargin", 0), 5);
    EXPECT_EQ(config->ReadLong("/LastUsed/BottomPaperMargin", 0), 7);
    PageSetup::PrintData().SetOrientation(wxPORTRAIT);
}

namespace {

// Stands in for the user of the native page setup dialog, which cannot be
// driven without a display server's input: it reads what the dialog was
// given, changes paper, orientation and margins as a user would, and
// answers OK without showing the dialog.
class PageSetupUser : public wxModalDialogHook {
public:
    PageSetupUser() { Register(); }
    ~PageSetupUser() override { Unregister(); }

    bool ran = false;
    wxPaperSize paperGiven = wxPAPER_NONE;

protected:
    int Enter(wxDialog* dialog) override {
        auto* pageSetup = dynamic_cast<wxPageSetupDialogBase*>(dialog);
        if (!pageSetup)
            return wxID_NONE;
        ran = true;
        wxPageSetupDialogData& data = pageSetup->GetPageSetupDialogData();
        paperGiven = data.GetPrintData().GetPaperId();
        data.GetPrintData().SetPaperId(wxPAPER_A5_TRANSVERSE);
        data.GetPrintData().SetOrientation(wxLANDSCAPE);
        data.SetMarginTopLeft(wxPoint(12, 34));
        data.SetMarginBottomRight(wxPoint(8, 9));
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

}  // namespace

// The page setup command hands the dialog the current paper and takes its
// result: paper (A5 transverse read as A5) and orientation into the print
// setting, margins into the page setup.
TEST_F(PageSetupWiringTest, DialogResultReachesThePrintData) {
    OpenFrame();
    ASSERT_TRUE(WaitDisconnected(15000));
    const wxPrintData saved = PageSetup::PrintData();
    PageSetup::PrintData().SetPaperId(wxPAPER_LETTER);
    PageSetup::PrintData().SetOrientation(wxPORTRAIT);
    PageSetupUser user;
    wxCommandEvent command(wxEVT_MENU, wxID_PRINT_SETUP);
    frame_->ProcessWindowEvent(command);
    ASSERT_TRUE(user.ran);
    EXPECT_EQ(user.paperGiven, wxPAPER_LETTER);
    EXPECT_EQ(PageSetup::PrintData().GetPaperId(), wxPAPER_A5);
    EXPECT_EQ(PageSetup::PrintData().GetOrientation(), wxLANDSCAPE);
    EXPECT_EQ(PageSetup::PageSetupData().GetPrintData().GetPaperId(), wxPAPER_A5);
    EXPECT_EQ(PageSetup::PageSetupData().GetMarginTopLeft(), wxPoint(12, 34));
    EXPECT_EQ(PageSetup::PageSetupData().GetMarginBottomRight(), wxPoint(8, 9));
    PageSetup::PrintData() = saved;
}
