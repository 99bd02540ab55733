// What the main window shows when it matters: the chart's history across a
// status change and a resize, values beyond full scale, and texts that fit in
// every language.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/fileconf.h>
#include <wx/textctrl.h>
#include <wx/translation.h>

#include "app/language.h"
#include "appprocess.h"
#include "mainframe/bitmappanel.h"
#include "guiloop.h"
#include "mainframetest.h"
#include "util/platformpaths.h"

namespace {

const wxColour kGreenA(0, 192, 0);

bool ColumnIsGrey(const wxImage& image, int x) {
    return static_cast<int>(RowsInColour(image, x, wxColour(128, 128, 128)).size()) == image.GetHeight();
}

// Columns drawn since the chart began: the grey markers start right after
// the last one.
int DrawnColumns(const wxImage& image) {
    for (int x = 0; x < image.GetWidth(); ++x)
        if (ColumnIsGrey(image, x))
            return x;
    return -1;
}

int DifferingPixels(const wxImage& a, const wxImage& b, int x) {
    int differing = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        if (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
            a.GetBlue(x, y) != b.GetBlue(x, y))
            ++differing;
    return differing;
}

class MainWindowViewTest : public MainFrameTest {
protected:
    wxImage ChartImage() { return Find<BitmapPanel>(frame_, "stripChart")->GetBitmap().ConvertToImage(); }
};

TEST_F(MainWindowViewTest, StatusChangeAndResizeKeepTheChartHistory) {
    StartSim();
    OpenFrame();
    ASSERT_TRUE(WaitConnected(15000));
    PumpFor(20000);
    BitmapPanel* chart = Find<BitmapPanel>(frame_, "stripChart");
    const wxImage before = ChartImage();
    const wxPoint position = chart->GetScreenPosition();
    // The last column drawn is touched again by the line to the next one.
    const int drawn = DrawnColumns(before) - 1;
    ASSERT_GE(drawn, 15) << "a column a second";

    ASSERT_EQ(sim_->Control("status-set detector").rfind("OK", 0), 0u);
    ASSERT_TRUE(PumpUntil([&] { return Label("status") == "Detector Error"; }, 3000)) << Label("status");
    ASSERT_TRUE(wxWindow::FindWindowById(MainFrameGUI::ID_INIT_DEVICE, frame_)->IsShown());
    PumpFor(200);
    const wxImage flagged = ChartImage();
    ASSERT_EQ(flagged.GetSize(), before.GetSize());
    EXPECT_EQ(chart->GetScreenPosition(), position);
    for (int x = 0; x < drawn; ++x)
        EXPECT_EQ(DifferingPixels(before, flagged, x), 0) << "column " << x;

    // Wider only: every earlier column stays as it was.
    frame_->SetSize(frame_->GetSize() + wxSize(150, 0));
    ASSERT_TRUE(PumpUntil([&] { return ChartImage().GetWidth() == before.GetWidth() + 150; }, 3000));
    const wxImage wider = ChartImage();
    ASSERT_EQ(wider.GetHeight(), before.GetHeight());
    for (int x = 0; x < drawn; ++x)
        EXPECT_EQ(DifferingPixels(before, wider, x), 0) << "column " << x;

    // Taller: the curves follow the new scale, none is lost.
    frame_->SetSize(frame_->GetSize() + wxSize(0, 120));
    ASSERT_TRUE(PumpUntil([&] { return ChartImage().GetHeight() == before.GetHeight() + 120; }, 3000));
    const wxImage taller = ChartImage();
    for (int x = 1; x < drawn; ++x)
        EXPECT_FALSE(RowsInColour(taller, x, kGreenA).empty()) << "column " << x;
}

TEST_F(MainWindowViewTest, RateOfTenTimesFullScaleMarksTheTopRow) {
    // Range 100 cps/V: full scale 250 cps; the source gives far more.
    std::vector<std::string> args = kSimArgs;
    args.insert(args.end(), {"--param", "RANGECHA=100", "--param", "BKGCHA=0", "--source-rate", "30000"});
    StartSim(args);
    OpenFrame();
    ASSERT_TRUE(WaitConnected(15000));
    EXPECT_EQ(Label("legendA"), "Ch A: 250 cps");
    const wxString first = Label("rateA");
    ASSERT_TRUE(PumpUntil([&] { return Label("rateA") != first; }, 3000));
    EXPECT_GE(ParseRate(Label("rateA")), 2500.0) << "not ten times full scale";
    const wxImage image = ChartImage();
    for (int x = 0; x < 2; ++x) {
        const std::vector<int> rows = RowsInColour(image, x, kGreenA);
        ASSERT_FALSE(rows.empty()) << "column " << x;
        EXPECT_EQ(rows.front(), 0) << "column " << x;
        // The mark reaches well down from the edge.
        EXPECT_GE(rows.back(), 5) << "column " << x;
    }
}

// Controls whose text does not fit the size they are shown at, by name.
void CollectCutTexts(wxWindow* window, std::vector<std::string>& cut) {
    for (wxWindow* child : window->GetChildren()) {
        if (!child->IsShown())
            continue;
        CollectCutTexts(child, cut);
        wxSize needed;
        if (auto* field = dynamic_cast<wxTextCtrl*>(child))
            // Only the width: the height is the entry's own, whatever its text.
            needed = wxSize(field->GetSizeFromTextSize(field->GetTextExtent(field->GetValue()).x).x, 0);
        else if (dynamic_cast<wxStaticText*>(child) || dynamic_cast<wxButton*>(child) ||
                 dynamic_cast<wxCheckBox*>(child)) {
            child->InvalidateBestSize();
            needed = child->GetBestSize();
        } else {
            continue;
        }
        const wxSize shown = child->GetSize();
        if (needed.x > shown.x || needed.y > shown.y)
            cut.push_back((child->GetName() + " \"" + child->GetLabel() + "\" needs " +
                           wxString::Format("%dx%d, has %dx%d", needed.x, needed.y, shown.x, shown.y))
                              .ToStdString());
    }
}

// Every flag set, the widest background and range, a nine-digit rate: in
// English and German every text shows whole, also in a window whose stored
// size came from a narrower language.
TEST_F(MainWindowViewTest, EveryTextFitsInEnglishAndGerman) {
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(PlatformPaths::ProgramDataFolder() + "locale");
    std::vector<std::string> args = kSimArgs;
    args.insert(args.end(), {"--param", "BKGCHA=10000", "--param", "BKGCHB=10000", "--param",
                             "RANGECHA=10000000", "--param", "RANGECHB=10000000"});
    StartSim(args);
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        bool loaded = false;
        const auto locale = MakeLocale(language, &loaded);
        // English is the program's own text: there is no catalogue for it.
        ASSERT_TRUE(loaded || std::string(language) == "en");
        const std::string store = tmp_ / "home/.config/Vemo Control.conf";
        WriteFileText(store, "[LastUsed/Window]\nX=0\nY=0\nWidth=200\nHeight=100\n");
        wxConfigBase::Set(new wxFileConfig(wxEmptyString, wxEmptyString, store));
        OpenFrame();
        const wxSize least = frame_->GetMinSize();
        EXPECT_GT(least.x, 600);
        EXPECT_GT(least.y, 200);
        EXPECT_GE(frame_->GetSize().x, least.x);
        EXPECT_GE(frame_->GetSize().y, least.y);

        ASSERT_TRUE(WaitConnected(15000));
        ASSERT_EQ(sim_->Control("status-set 0x81e0").rfind("OK", 0), 0u);
        ASSERT_TRUE(PumpUntil([&] { return Label("status").Contains("DAC"); }, 3000));
        const wxSize chart = Find<wxWindow>(frame_, "stripChart")->GetSize();
        EXPECT_GE(chart.x, 600);
        EXPECT_GE(chart.y, 200);
        DeviceSession::Rates rates;
        rates.channel[0] = rates.channel[1] = 9999999.9;
        frame_->UpdateRateDisplay(rates);
        ASSERT_TRUE(Label("rateA").StartsWith("9999999")) << Label("rateA");
        std::vector<std::string> cut;
        CollectCutTexts(frame_, cut);
        EXPECT_TRUE(cut.empty()) << testing::PrintToString(cut);
        SaveScreenshot(frame_, std::string("connected-") + language);

        sim_->Kill();
        ASSERT_TRUE(WaitDisconnected(5000));
        cut.clear();
        CollectCutTexts(frame_, cut);
        EXPECT_TRUE(cut.empty()) << testing::PrintToString(cut);
        SaveScreenshot(frame_, std::string("disconnected-") + language);
        CloseFrame();
        delete wxConfigBase::Set(nullptr);
        sim_->Restart();
        ASSERT_EQ(sim_->Control("status-clear 0x81e0").rfind("OK", 0), 0u);
    }
}

}  // namespace
