// The configuration report from the main window: the printout on an A4
// bitmap (the pages a printer gets), the PDF file, page setup and its keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/fileconf.h>
#include <wx/paper.h>
#include <wx/prntbase.h>
#include <wx/translation.h>
#include <wx/uiaction.h>

#include "app/language.h"
#include "guiloop.h"
#include "mainframetest.h"
#include "report/configurationreport.h"
#include "report/fontfamily.h"
#include "report/pagesetup.h"
#include "report/printout.h"
#include "report/printreport.h"
#include "toolprocess.h"
#include "util/platformpaths.h"
#include "util/wruntimeerror.h"

namespace {

// A4 at 150 pixels per inch.
constexpr int kPpi = 150;
// At 150 pixels per inch, 210 mm is 210 / 25.4 × 150 ≈ 1240.2 px and 297 mm is ≈ 1753.9 px,
// rounded to 1240 × 1754.
constexpr int kA4Width = 1240, kA4Height = 1754;

// Runs the printout as the printing framework does, into a memory DC over an
// A4 bitmap; one image per page.
std::vector<wxImage> RenderPages(Report::Printout& printout) {
    // One 24-bit bitmap is reused for every page; each page is cleared to white, drawn, then
    // copied out into its own image.
    wxBitmap bitmap(kA4Width, kA4Height, 24);
    wxMemoryDC dc(bitmap);
    // The printout gets the same resolution for screen and printer and an A4 page and paper rect
    // before preparation, so its layout sees exactly the 1240 × 1754 pixel page that the pixel
    // checks below assume.
    printout.SetDC(&dc);
    printout.SetPPIScreen(kPpi, kPpi);
    printout.SetPPIPrinter(kPpi, kPpi);
    printout.SetPageSizePixels(kA4Width, kA4Height);
    printout.SetPageSizeMM(210, 297);
    printout.SetPaperRectPixels(wxRect(0, 0, kA4Width, kA4Height));
    // Preparation comes before GetPageInfo, so the page range the loop runs over is the one
    // computed for this page size.
    printout.OnPreparePrinting();
    // For a document that cannot be laid out, the error reaches the caller here as an exception
    // before any page is drawn; the Huge case expects wruntime_error from this path.
    printout.RethrowFailure();
    printout.OnBeginPrinting();
    std::vector<wxImage> pages;
    // GetPageInfo fills minimum, maximum, first and last page; the loop prints from `from` to `to`
    // inclusive, so a one-page report gives from = to = 1 and one image.
    int minPage = 0, maxPage = 0, from = 0, to = 0;
    printout.GetPageInfo(&minPage, &maxPage, &from, &to);
    EXPECT_TRUE(printout.OnBeginDocument(from, to));
    for (int page = from; page <= to; ++page) {
        // Clearing before each page keeps the previous page's ink out of this image, so DarkPixels
        // counts only what this page drew.
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        EXPECT_TRUE(printout.OnPrintPage(page));
        // The bitmap is taken out of the DC before ConvertToImage so the image holds the finished
        // drawing, then selected again for the next page.
        dc.SelectObject(wxNullBitmap);
        pages.push_back(bitmap.ConvertToImage());
        dc.SelectObject(bitmap);
    }
    printout.OnEndDocument();
    printout.OnEndPrinting();
    // The DC is a local of this function; clearing it here leaves the printout no pointer to it
    // after return.
    printout.SetDC(nullptr);
    return pages;
}

// Rows of an image with a dark pixel between columns x0 and x1.
int DarkPixels(const wxImage& image, int x0, int y0, int x1, int y1) {
    // Counts pixels, not rows, in the half-open box [x0, x1) × [y0, y1); a pixel is dark when
    // R+G+B is below 384, i.e. its channel average is under 128.
    int dark = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 384)
                ++dark;
    return dark;
}

// An empty string means no screenshot folder is set, and every screenshot step below is then
// skipped.
std::string ScreenshotDir() {
    const char* folder = std::getenv("VEMO_SCREENSHOT_DIR");
    return folder ? folder : "";
}

std::string Collapse(const std::string& text) {
    // pdftotext lays the labels and the values out as columns and spaces
    // glyphs by their distance ("2 s" may come out as "2s"): compare without
    // any white space.
    std::string out;
    // Only space, newline and form feed are dropped; pdftotext puts a form feed after each page.
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\f')
            out += c;
    return out;
}

// Returns the first print preview frame among the top-level windows, or null once none is left
// open.
wxPreviewFrame* OpenPreviewFrame() {
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* preview = dynamic_cast<wxPreviewFrame*>(window))
            return preview;
    return nullptr;
}

}  // namespace

// Margins are given in millimetres: left 20, top 10, right 10, bottom 10.
TEST(ReportPrintout, PagesOfASmallAndATallReport) {
    wxPageSetupDialogData setup;
    setup.SetMarginTopLeft(wxPoint(20, 10));
    setup.SetMarginBottomRight(wxPoint(10, 10));
    auto small = std::make_shared<Report::Document>("Small");
    small->AddSection("One");
    small->AddItem("Label", "Value");
    ServicePrintout one("Small", setup, small);
    EXPECT_EQ(RenderPages(one).size(), 1u);
    int minPage = 0, maxPage = 0, from = 0, to = 0;
    one.GetPageInfo(&minPage, &maxPage, &from, &to);
    // A one-line report yields exactly page 1 as minimum, maximum, first and last.
    EXPECT_EQ((std::vector<int>{minPage, maxPage, from, to}), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_TRUE(one.HasPage(1));
    EXPECT_FALSE(one.HasPage(0));
    EXPECT_FALSE(one.HasPage(2));
    // Printing a page outside the range fails instead of drawing.
    EXPECT_FALSE(one.OnPrintPage(2));

    // Three sections of 50 lines (600 points each) on A4 (about 770 points
    // inside the margins): one page each.
    auto tall = std::make_shared<Report::Document>("Tall");
    // Each new section starts on a new page here: 3 sections × 50 items give 3 pages, matching the
    // range 1..3 below.
    for (int s = 0; s < 3; ++s) {
        tall->AddSection(wxString::Format("Section %d", s));
        for (int i = 0; i < 50; ++i)
            tall->AddItem("Item", "x");
    }
    ServicePrintout three("Tall", setup, tall);
    const std::vector<wxImage> pages = RenderPages(three);
    EXPECT_EQ(pages.size(), 3u);
    three.GetPageInfo(&minPage, &maxPage, &from, &to);
    EXPECT_EQ((std::vector<int>{minPage, maxPage, from, to}), (std::vector<int>{1, 3, 1, 3}));
    // The logo sits top right inside the margins: 10 mm right margin = 59 px,
    // top margin 59 px; nothing is drawn to the right of it.
    ASSERT_FALSE(pages.empty());
    // 10 mm at 150 ppi is ≈ 59 px, so the box spans x 981..1180 and y 59..118; over 100 dark
    // pixels there show the logo sits in the top-right corner inside the margins.
    EXPECT_GT(DarkPixels(pages[0], kA4Width - 59 - 200, 59, kA4Width - 59, 59 + 60), 100);
    // Columns 1182..1239, the whole page height, must stay white: nothing crosses the right
    // margin.
    EXPECT_EQ(DarkPixels(pages[0], kA4Width - 58, 0, kA4Width, kA4Height), 0);
    // Rows 0..57 must stay white: nothing is drawn above the top margin.
    EXPECT_EQ(DarkPixels(pages[0], 0, 0, kA4Width, 58), 0);

    // A section taller than a page fails while printing is prepared.
    auto huge = std::make_shared<Report::Document>("Huge");
    // 80 items in one section exceed the usable height, and a section cannot be split across
    // pages.
    huge->AddSection("All");
    for (int i = 0; i < 80; ++i)
        huge->AddItem("Item", "x");
    ServicePrintout failing("Huge", setup, huge);
    EXPECT_THROW(RenderPages(failing), wruntime_error);
    // After the failed preparation the printout keeps no pages.
    EXPECT_EQ(failing.PageCount(), 0u);
}

// The arguments to LoadPageSetup are the default margins left, top, right, bottom; keys missing
// from the config fall back to them.
TEST(ReportPageSetup, DefaultsLandscapeSwapAndStoredKeys) {
    TempDir tmp;
    const std::string file = tmp / "settings.conf";
    {
        wxFileConfig config(wxEmptyString, wxEmptyString, file);
        PageSetup::LoadPageSetup(20, 10, 10, 10, &config);
        EXPECT_EQ(PageSetup::PrintData().GetOrientation(), wxPORTRAIT);
        EXPECT_EQ(PageSetup::PageSetupData().GetMarginTopLeft(), wxPoint(20, 10));
        EXPECT_EQ(PageSetup::PageSetupData().GetMarginBottomRight(), wxPoint(10, 10));
        // With no stored values the dialog data is left using its default minimum margins.
        EXPECT_TRUE(PageSetup::PageSetupData().GetDefaultMinMargins());
        // The user chose landscape; a run that stored only the orientation.
        PageSetup::PrintData().SetOrientation(wxLANDSCAPE);
        PageSetup::SavePageSetup(&config);
        EXPECT_TRUE(config.ReadBool("/LastUsed/OrientLandscape", false));
        // The saved left margin is the 20 mm loaded earlier, stored unchanged even though the
        // orientation is now landscape.
        EXPECT_EQ(config.ReadLong("/LastUsed/LeftPaperMargin", 0), 20);
        config.DeleteEntry("/LastUsed/LeftPaperMargin");
        config.DeleteEntry("/LastUsed/TopPaperMargin");
        // With the left and top keys gone but landscape stored, the defaults for those two are
        // taken in their landscape form, so top-left becomes (10, 20).
        PageSetup::LoadPageSetup(20, 10, 10, 10, &config);
        EXPECT_EQ(PageSetup::PrintData().GetOrientation(), wxLANDSCAPE);
        // The orientation reaches both the shared print data and the copy inside the page setup
        // data.
        EXPECT_EQ(PageSetup::PageSetupData().GetPrintData().GetOrientation(), wxLANDSCAPE);
        EXPECT_EQ(PageSetup::PageSetupData().GetMarginTopLeft(), wxPoint(10, 20));
        // A stored key overrides its default: right becomes 33 while bottom keeps its default 10.
        config.Write("/LastUsed/RightPaperMargin", 33);
        PageSetup::LoadPageSetup(20, 10, 10, 10, &config);
        EXPECT_EQ(PageSetup::PageSetupData().GetMarginBottomRight(), wxPoint(33, 10));
        config.Write("/LastUsed/OrientLandscape", false);
        // Switching back to portrait and reloading has no expectation after it; the call only has
        // to complete with a changed orientation key.
        PageSetup::LoadPageSetup(20, 10, 10, 10, &config);
    }
    const PageSetup::Margins portrait{20, 10, 10, 10};
    // For landscape, left and top are exchanged (20, 10 becomes 10, 20); right and bottom are both
    // 10 here, so an exchange of them could not be seen.
    const PageSetup::Margins landscape = PageSetup::DefaultMargins(portrait, true);
    EXPECT_EQ((std::vector<int>{landscape.left, landscape.top, landscape.right, landscape.bottom}),
              (std::vector<int>{10, 20, 10, 10}));
}

TEST(ReportPageSetup, PaperIdsAreNormalised) {
    // Small and transverse variants of A3, A4 and A5 map to the plain size, except A4 transverse,
    // which stays as it is; plain A4 and Letter pass through.
    const std::pair<wxPaperSize, wxPaperSize> cases[] = {
        {wxPAPER_A4SMALL, wxPAPER_A4},       {wxPAPER_A5_TRANSVERSE, wxPAPER_A5},
        {wxPAPER_A3_TRANSVERSE, wxPAPER_A3}, {wxPAPER_A4, wxPAPER_A4},
        {wxPAPER_LETTER, wxPAPER_LETTER},    {wxPAPER_A4_TRANSVERSE, wxPAPER_A4_TRANSVERSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageSetup::NormalisePaperId(c.first), c.second) << c.first;
}

TEST(ReportFont, FirstFamilyWithSuperscriptsElseArial) {
    struct Case {
        std::vector<std::string> covering;
        const char* family;
    };
    // The expectations imply a preference order in which Arial beats Segoe UI, Segoe UI beats
    // Lucida Sans Unicode and Arial Unicode MS beats Lucida Sans Unicode; with none of these
    // covered, including when only DejaVu Sans is, the choice is Arial.
    const Case cases[] = {
        {{"Arial", "Segoe UI"}, "Arial"},
        {{"Segoe UI", "Lucida Sans Unicode"}, "Segoe UI"},
        {{"Lucida Sans Unicode", "Arial Unicode MS"}, "Arial Unicode MS"},
        {{"Lucida Sans Unicode"}, "Lucida Sans Unicode"},
        {{}, "Arial"},
        {{"DejaVu Sans"}, "Arial"},
    };
    for (const Case& c : cases) {
        const wxString family = Report::ChooseFontFamily([&](const wxString& f) {
            // The predicate stands in for the font check: a family counts as covering only if it
            // is in the case's list.
            return std::find(c.covering.begin(), c.covering.end(), f.utf8_string()) != c.covering.end();
        });
        EXPECT_EQ(family, c.family);
    }
    // fontconfig: DejaVu Sans (installed with the toolkit) has U+2070,
    // a made-up family has nothing.
    EXPECT_TRUE(Report::FamilyCoversSuperscripts("DejaVu Sans"));
    // A family that does not exist reports no coverage instead of failing.
    EXPECT_FALSE(Report::FamilyCoversSuperscripts("No Such Family 42"));
}

TEST(ReportPrinting, FailureMessages) {
    const PrintFailureMessage error = PrintFailureMessageFor(wxPRINTER_ERROR);
    EXPECT_EQ(error.text, "There was a problem printing.\nPerhaps your current printer is not set correctly?");
    EXPECT_EQ(error.style, wxICON_ERROR);
    // A cancelled print gets an information icon; a printer error gets an error icon and a longer
    // text.
    const PrintFailureMessage cancelled = PrintFailureMessageFor(wxPRINTER_CANCELLED);
    EXPECT_EQ(cancelled.text, "You canceled printing");
    EXPECT_EQ(cancelled.style, wxICON_INFORMATION);
}

// The report of a simulated device, from the main window, as pages and PDF.
struct DeviceCase {
    const char* name;
    // dettype and firmware are passed to the simulator as --dettype and --fw; firmware 198 shows
    // as "Rev 1.98" and 230 as "Rev 2.30".
    int dettype;
    int firmware;
    std::vector<std::string> present;  // labels and values the report shows
    // Texts that must not appear in the English PDF, e.g. labels that belong to the other detector
    // type.
    std::vector<std::string> absent;
};

// Lets gtest print a case by its name in failure messages instead of dumping the struct's bytes.
void PrintTo(const DeviceCase& c, std::ostream* os) {
    *os << c.name;
}

class ReportDeviceTest : public MainFrameTest, public ::testing::WithParamInterface<DeviceCase> {};

const DeviceCase kDeviceCases[] = {
    {"pmt198", 2, 198,
     {"Vemo Configuration", "Page 1 of 1", "Software:", "Vemo Control Rev. 1.2.0", "Device:", "Vemo Rev 1.98, SN 4321",
      "Operator Name:", "Signature:", "TCP/IP Configuration", "MAC Address:", "3E:91:5B:12:34:56",
      "Dynamic IP Address:", "Yes", "IP Port:", "4010", "Static IP Address:", "Static Netmask:",
      "Detector Configuration", "Detector Voltage:", "812.5 V", "Detector Gain:", "LL Integral Channel:",
      "Baseline:", "Pulse Trigger Threshold:", "Dead Time:", "0.250 \xC2\xB5s", "Channel A Parameters",
      "Energy Window:", "100 .. 300 keV", "Background:", "1.50 cps", "Smoothing:", "2 s", "Analog range:",
      "5000 cps/V", "Output:", "AnOut 1", "Channel B Parameters", "30 .. 2000 keV", "Off"},
     {"Detector Trigger:"}},
    {"sipm230", 4, 230,
     {"Vemo Configuration", "Page 1 of 1", "Vemo Rev 2.30, SN 4321", "Detector Voltage:", "812.5 V",
      "Detector Trigger:", "Dead Time:", "0.250 \xC2\xB5s", "Background:", "AnOut 1", "AnOut 2"},
     {"Energy Window:", "Baseline:", "Detector Gain:", "Pulse Trigger Threshold:"}},
};

TEST_P(ReportDeviceTest, PagesAndPdfOfTheConfigurationReport) {
    const DeviceCase& c = GetParam();
    std::vector<std::string> args = {"--fw", std::to_string(c.firmware), "--dettype", std::to_string(c.dettype),
                                     "--serial", "4321", "--nic", "0x123456", "--param", "DETVOLT=8125",
                                     "--param", "DEADTIME=250", "--param", "LLCHA=100", "--param", "ULCHA=300",
                                     "--param", "BKGCHA=150", "--param", "SMOOTHCHA=2", "--param", "RANGECHA=5000",
                                     "--param", "ANOUTCHA=1", "--param", "LLCHB=30", "--param", "ULCHB=2000",
                                     "--param", "ANOUTCHB=0", "--param", "DHCP=1"};
    // The simulator must be running before the window opens, since the window searches for the
    // device when it starts.
    StartSim(args);
    OpenFrame();
    ASSERT_TRUE(WaitConnected(15000));
    // Running the UI update handlers now makes the menu's enabled states reflect the connection
    // before they are checked.
    frame_->UpdateWindowUI();
    EXPECT_TRUE(frame_->GetMenuBar()->IsEnabled(wxID_PREVIEW));
    EXPECT_TRUE(frame_->GetMenuBar()->IsEnabled(MainFrameGUI::ID_SAVE_PDF));

    // Without this prefix MakeLocale could not find the German catalog; English needs no catalog,
    // so only "en" may report loaded as false.
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(PlatformPaths::ProgramDataFolder() + "locale");
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        bool loaded = false;
        const auto locale = MakeLocale(language, &loaded);
        // The language as a std::string, so it can be compared with "en" below.
        const std::string de = language;
        ASSERT_TRUE(loaded || de == "en");
        // The report is built under the current locale, so its labels are in the language of this
        // iteration.
        std::unique_ptr<Report::Document> report = frame_->BuildReport();
        ASSERT_TRUE(report);
        // The title is copied before the report is moved into the printout, so pdfinfo can be
        // checked against it later.
        const wxString title = report->Title();
        ServicePrintout printout(title, PageSetup::PageSetupData(), std::move(report));
        const std::vector<wxImage> pages = RenderPages(printout);
        ASSERT_EQ(pages.size(), 1u);
        const std::string base = std::string("report-") + c.name + "-" + language;
        if (!ScreenshotDir().empty())
            pages[0].SaveFile(ScreenshotDir() + "/" + base + ".png", wxBITMAP_TYPE_PNG);

        // The PDF goes into the fixture's temporary folder and is named by device and language,
        // e.g. report-pmt198-de.pdf.
        const std::string pdf = tmp_ / (base + ".pdf");
        frame_->SaveReportPdf(pdf);
        // "-" makes pdftotext write the text to standard output, which RunTool captures.
        const ToolResult text = RunTool("/usr/bin/pdftotext", {"-enc", "UTF-8", pdf, "-"});
        ASSERT_EQ(text.code, 0) << text.err;
        const std::string flat = Collapse(text.out);
        // Every label and value of the report the window builds; the PDF was
        // built a moment later, so its clock may have moved on.
        const std::unique_ptr<Report::Document> again = frame_->BuildReport();
        for (const Report::Section& section : again->Sections()) {
            EXPECT_NE(flat.find(Collapse(section.title.utf8_string())), std::string::npos) << section.title;
            for (const Report::Item& item : section.items) {
                EXPECT_NE(flat.find(Collapse(item.label.utf8_string())), std::string::npos) << item.label;
                // Any item whose label equals the fourth item of the first section is matched only
                // up to its first space, e.g. "a b" becomes "a".
                const wxString value = item.label == again->Sections()[0].items[3].label
                                           ? item.value.BeforeFirst(' ')
                                           : item.value;
                EXPECT_NE(flat.find(Collapse(value.utf8_string())), std::string::npos) << item.value;
            }
        }
        // The fixed English lists apply only to the English run; the German run checks a few
        // translated strings instead.
        if (de == "en") {
            for (const std::string& expected : c.present)
                EXPECT_NE(flat.find(Collapse(expected)), std::string::npos) << expected << " not in\n" << text.out;
            for (const std::string& unexpected : c.absent)
                EXPECT_EQ(flat.find(Collapse(unexpected)), std::string::npos) << unexpected << " in\n" << text.out;
        } else {
            for (const char* expected : {"Vemo-Konfiguration", "Seite 1 von 1", "Ger\xC3\xA4t:", "Gl\xC3\xA4ttung:", "Totzeit:"})
                EXPECT_NE(flat.find(Collapse(expected)), std::string::npos) << expected << " not in\n" << text.out;
        }
        const ToolResult info = RunTool("/usr/bin/pdfinfo", {pdf});
        ASSERT_EQ(info.code, 0) << info.err;
        // pdfinfo pads its field names to a fixed column, so the spaces after "Title:" must match
        // its output exactly.
        EXPECT_NE(info.out.find("Title:           " + title.utf8_string()), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("SN 4321"), std::string::npos) << info.out;
        // The trailing newline keeps "Pages: 1" from matching a count such as 10.
        EXPECT_NE(info.out.find("Pages:           1\n"), std::string::npos) << info.out;
        // The PDF's page is also rendered at 80 dpi next to the bitmap screenshot; the tool's
        // result is not checked.
        if (!ScreenshotDir().empty())
            RunTool("/usr/bin/pdftoppm", {"-png", "-r", "80", pdf, ScreenshotDir() + "/" + base + "-pdf"});
    }
}

// The parameter's name becomes the test suffix, e.g.
// Heads/ReportDeviceTest.PagesAndPdfOfTheConfigurationReport/pmt198.
INSTANTIATE_TEST_SUITE_P(Heads, ReportDeviceTest, ::testing::ValuesIn(kDeviceCases),
                         [](const ::testing::TestParamInfo<DeviceCase>& p) { return std::string(p.param.name); });

class ReportPreviewTest : public MainFrameTest {};

// The print preview from the menu: the toolkit's frame with the report's
// page, in English and German.
TEST_F(ReportPreviewTest, PreviewFrameShowsTheReport) {
    // One simulator serves both languages; the window is opened and closed again for each.
    StartSim({"--fw", "242", "--dettype", "2", "--serial", "4321"});
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(PlatformPaths::ProgramDataFolder() + "locale");
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        bool loaded = false;
        // The locale object lives until the end of the iteration, so the window opened next uses
        // this language.
        const auto locale = MakeLocale(language, &loaded);
        OpenFrame();
        ASSERT_TRUE(WaitConnected(15000));
        wxCommandEvent command(wxEVT_MENU, wxID_PREVIEW);
        // Sends the Preview menu command directly to the window, the same event a menu click
        // produces.
        frame_->ProcessWindowEvent(command);
        // The preview frame is created and shown asynchronously, so the loop pumps events for up
        // to 5000 ms until it is visible.
        ASSERT_TRUE(PumpUntil([] { return OpenPreviewFrame() && OpenPreviewFrame()->IsShown(); }, 5000));
        wxPreviewFrame* preview = OpenPreviewFrame();
        EXPECT_EQ(preview->GetTitle(), wxGetTranslation("Vemo Configuration"));
        EXPECT_EQ(preview->GetParent(), frame_.get());
        // The test expects catcher_ to have recorded no messages while the preview was opened.
        EXPECT_TRUE(catcher_->Messages().empty());
        SaveScreenshot(preview, std::string("report-preview-") + language);
        preview->Close(true);
        // The preview frame must be gone before the main window is closed, so the next language
        // starts with no preview left.
        EXPECT_TRUE(PumpUntil([] { return OpenPreviewFrame() == nullptr; }, 5000));
        CloseFrame();
    }
}

// The File menu with the report commands beside "&Print...", opened as a
// click does, in English and German.
TEST_F(ReportPreviewTest, FileMenuHasPreviewAndPdfBesidePrint) {
    StartSim({"--fw", "242", "--dettype", "2"});
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(PlatformPaths::ProgramDataFolder() + "locale");
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        bool loaded = false;
        const auto locale = MakeLocale(language, &loaded);
        OpenFrame();
        ASSERT_TRUE(WaitConnected(15000));
        // Menu 0 of the menu bar is the File menu.
        wxMenu* file = frame_->GetMenuBar()->GetMenu(0);
        std::vector<int> ids;
        for (const wxMenuItem* item : file->GetMenuItems())
            ids.push_back(item->GetId());
        const auto print = std::find(ids.begin(), ids.end(), wxID_PRINT);
        ASSERT_NE(print, ids.end());
        // Checks that three items follow Print, so print[1] to print[3] are valid before they are
        // read.
        ASSERT_LT(print + 3, ids.end());
        EXPECT_EQ(print[1], wxID_PREVIEW);
        EXPECT_EQ(print[2], MainFrameGUI::ID_SAVE_PDF);
        EXPECT_EQ(print[3], wxID_PRINT_SETUP);
        EXPECT_EQ(file->GetLabel(MainFrameGUI::ID_SAVE_PDF), wxGetTranslation("Save as P&DF..."));
        // Opening the menu and grabbing the screen happen only when a screenshot folder is set.
        if (!ScreenshotDir().empty()) {
            frame_->Raise();
            PumpFor(300);
            const wxPoint corner = frame_->ClientToScreen(wxPoint(0, 0));
            wxUIActionSimulator mouse;
            // 20 px right of the client area's origin and 12 px above it, on the menu bar, opens
            // the File menu as a user's click would.
            mouse.MouseMove(corner.x + 20, corner.y - 12);
            mouse.MouseClick();
            PumpFor(800);
            const wxRect r = frame_->GetScreenRect();
            // ImageMagick's import grabs the root window cropped to the frame's screen rectangle,
            // so the open menu is in the picture.
            const std::string command = "import -window root -crop " + std::to_string(r.width) + "x" +
                                        std::to_string(r.height) + "+" + std::to_string(r.x) + "+" +
                                        std::to_string(r.y) + " '" + ScreenshotDir() + "/report-menu-" + language +
                                        ".png'";
            EXPECT_EQ(std::system(command.c_str()), 0) << command;
            // Escape closes the open menu before the window is closed.
            mouse.Char(WXK_ESCAPE);
            PumpFor(300);
        }
        CloseFrame();
    }
}
