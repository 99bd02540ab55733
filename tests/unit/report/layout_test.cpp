// Report layout: unit conversions, wrapping, pagination and page drawing,
// measured with a canvas of 10-pixel characters.
#include <gtest/gtest.h>

#include <vector>

#include "fakecanvas.h"
#include "report/document.h"
#include "report/layout.h"
#include "util/wruntimeerror.h"

using Report::PageFrame;

namespace {

std::vector<std::string> Wrap(const wxString& text, int width) {
    std::vector<std::string> lines;
    for (const wxString& line :
         Report::WrapLines(text, width, [](const wxString& s) { return static_cast<int>(s.length()) * 10; }))
        lines.push_back(line.utf8_string());
    return lines;
}

// 72 pixels per inch: a point is a pixel. Content starts at 36.
PageFrame Frame(int height) {
    return Report::PrintableArea(Report::PaperRect{0, 0, 500, height}, Report::MarginsMm{}, 72, 72);
}

// A section of `items` one-line items.
void AddSection(Report::Document& document, const wxString& title, int items) {
    document.AddSection(title);
    for (int i = 0; i < items; ++i)
        document.AddItem(wxString::Format("L%d", i), wxString::Format("v%d", i));
}

}  // namespace

TEST(ReportUnits, PointsMillimetresAndPrintableArea) {
    // (20 x 600 + 36) / 72 = 167.16; (5 x 300 + 36) / 72 = 21.33; 10 mm at 600 ppi = 236.22
    EXPECT_EQ(Report::PointsToPixels(20, 600), 167);
    EXPECT_EQ(Report::PointsToPixels(5, 300), 21);
    EXPECT_EQ(Report::PointsToPixels(1, 36), 1);  // 72 / 72: the half rounds up
    EXPECT_EQ(Report::MillimetresToPixels(10, 600), 236);
    EXPECT_EQ(Report::MillimetresToPixels(20, 150), 118);  // 118.11
    // A4 at 150 ppi (1240 x 1754), margins 20/10/10/10 mm: 118 and 59 pixels.
    const PageFrame f = Report::PrintableArea(Report::PaperRect{3, 4, 1240, 1754}, Report::MarginsMm{20, 10, 10, 10},
                                              150, 150);
    EXPECT_EQ(f.left, 121);
    EXPECT_EQ(f.top, 63);
    EXPECT_EQ(f.width, 1240 - 177);  // 30 mm = 177.17
    EXPECT_EQ(f.height, 1754 - 118);
    EXPECT_EQ(f.Right(), 121 + 1063 - 1);
    EXPECT_EQ(f.Bottom(), 63 + 1636 - 1);
}

TEST(ReportWrap, BreaksAtBlanksLineFeedsAndByBisection) {
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"short", 100, {"short"}},
        {"", 100, {""}},
        {"  padded \n ", 100, {"padded"}},
        // "one" (30) and "one two" (70) fit in 85, "one two three" does not:
        // the cut keeps the blank, the next line starts with the next word.
        {"one two three", 85, {"one two ", "three"}},
        {"one two three four", 85, {"one two ", "three ", "four"}},
        {"first\nsecond", 100, {"first", "second"}},
        {"first\n\nsecond", 100, {"first", "", "second"}},
        // A word wider than the column: the longest prefix that fits, but
        // never fewer than half its characters.
        {"abcdefghij", 75, {"abcdefg", "hij"}},
        {"abcdefghijkl", 35, {"abcdef", "ghi", "jkl"}},
        // Not even the text before the first blank fits: cut by bisection.
        {"abcdefghij klm", 75, {"abcdefg", "hij klm"}},
        // Blanks before a line feed: "one two " (80) is the longest text
        // before a blank that fits, so the line ends after the blank that
        // follows it; what is left of the piece (nothing) still takes a line.
        {"one two   \nthree", 85, {"one two  ", "", "three"}},
        // A piece that starts with a blank: the empty text before it fits,
        // so the cut comes after it, and the word is then cut by bisection.
        {"first\n abcdefghij", 75, {"first", " ", "abcdefg", "hij"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Wrap(c.text, c.width), c.lines) << c.text;
}

TEST(ReportWrap, DrawsEachLineAndReturnsTheYBelow) {
    FakeCanvas canvas;
    EXPECT_EQ(Report::DrawWrappedText(canvas, "one two three", 200, 100, 85, 12, false), 124);
    EXPECT_TRUE(canvas.calls.empty());
    EXPECT_EQ(Report::DrawWrappedText(canvas, "one two three", 200, 100, 85, 12, true), 124);
    EXPECT_EQ(canvas.calls, (std::vector<std::string>{"text 200,100 0px one two ", "text 200,112 0px three"}));
    // An empty value still takes its line.
    EXPECT_EQ(Report::DrawWrappedText(canvas, "", 200, 100, 85, 12, true), 112);
}

TEST(ReportDocument, LabelsGetAColonAndItemsNeedASection) {
    Report::Document document("Title");
    try {
        document.AddItem("Temperature", "20");
        FAIL() << "no exception";
    } catch (const wruntime_error& e) {
        EXPECT_EQ(wruntime_error::FromWhat(e), "No report section to add item");
    }
    document.AddSection("Head");
    document.AddItem("Temperature", "20");
    document.AddItem("", "");
    document.AddItem("Ratio:", "1");
    ASSERT_EQ(document.Sections().size(), 1u);
    const auto& items = document.Sections()[0].items;
    EXPECT_EQ(items[0].label, "Temperature:");
    EXPECT_EQ(items[1].label, "");
    EXPECT_EQ(items[2].label, "Ratio::");
    EXPECT_EQ(document.ValueColumn(), 200);
}

TEST(ReportPagination, MovesASectionWholeAndFailsOnOneTallerThanAPage) {
    // Page 200 high: content from 36 to the bottom at 199. A titled section
    // takes 40 for its head and 12 per item.
    struct Case {
        std::vector<int> items;  // per section, all titled
        std::vector<Report::PageStart> starts;
    };
    const Case cases[] = {
        {{5, 3, 2}, {0, 1}},     // 36+100=136; +76=212 > 199: section 1 to page 2 (112); +64=176
        {{5, 1}, {0}},           // 136 + 52 = 188 fits
        {{5, 2}, {0, 1}},        // 136 + 64 = 200: one past the bottom row
        {{10, 10, 10}, {0, 1, 2}},  // each 160: 196 fits alone
    };
    for (const Case& c : cases) {
        Report::Document document("T");
        for (int n : c.items)
            AddSection(document, "S", n);
        FakeCanvas canvas;
        std::vector<Report::PageStart> starts{7, 7};
        document.Paginate(canvas, Frame(200), starts);
        EXPECT_EQ(starts, c.starts) << ::testing::PrintToString(c.items);
        EXPECT_EQ(canvas.font, 10);
    }
}

TEST(ReportPagination, AnUntitledSectionHasAHalfHead) {
    Report::Document document("T");
    AddSection(document, "", 11);   // 36 + 20 + 132 = 188
    AddSection(document, "S", 0);   // + 40 = 228: to page 2
    FakeCanvas canvas;
    std::vector<Report::PageStart> starts;
    document.Paginate(canvas, Frame(200), starts);
    EXPECT_EQ(starts, (std::vector<Report::PageStart>{0, 1}));
}

TEST(ReportPagination, ASectionTallerThanAnEmptyPageFails) {
    for (const std::vector<int>& sections : {std::vector<int>{14}, std::vector<int>{2, 14}}) {
        Report::Document document("T");
        for (int n : sections)
            AddSection(document, "S", n);  // 14 items: 36 + 40 + 168 = 244
        FakeCanvas canvas;
        std::vector<Report::PageStart> starts;
        try {
            document.Paginate(canvas, Frame(200), starts);
            FAIL() << "no exception for " << sections.size() << " sections";
        } catch (const wruntime_error& e) {
            EXPECT_EQ(wruntime_error::FromWhat(e), "Not enough room on page to create printout");
        }
    }
}

TEST(ReportDrawing, PageHeadAndTheSectionsOfOnePage) {
    Report::Document document("Report");
    AddSection(document, "One", 10);
    AddSection(document, "Two", 1);
    AddSection(document, "", 10);
    FakeCanvas canvas;
    std::vector<Report::PageStart> starts;
    document.Paginate(canvas, Frame(200), starts);
    ASSERT_EQ(starts, (std::vector<Report::PageStart>{0, 1, 2}));
    canvas.calls.clear();
    document.DrawPage(canvas, Frame(200), 1, starts);
    // Logo 100 x 50 on a 500 wide area: min(500 / 200, 72 / 1.5 / 50) = 0.96.
    const std::vector<std::string> expected = {
        "page pen 1",
        "logo 499,0 x0.960000",
        "text 0,0 20px Report",
        "text 0,24 10px Page 2 of 3",
        "line 0,51 499,51",
        "text 0,56 12px Two",
        "text 0,76 10px L0:",
        "text 200,76 10px v0",
    };
    EXPECT_EQ(canvas.calls, expected);
}

TEST(ReportDrawing, NoLogoWithoutAPicture) {
    Report::Document document("R");
    AddSection(document, "S", 1);
    FakeCanvas canvas;
    canvas.logo = Report::LogoSize{};
    std::vector<Report::PageStart> starts;
    document.Paginate(canvas, Frame(200), starts);
    document.DrawPage(canvas, Frame(200), 0, starts);
    for (const std::string& call : canvas.calls)
        EXPECT_EQ(call.rfind("logo", 0), std::string::npos) << call;
    EXPECT_EQ(Report::LogoScale(Report::LogoSize{673, 94}, 1000, 600), 1000 / 1346.0);
    EXPECT_EQ(Report::LogoScale(Report::LogoSize{673, 94}, 8000, 600), 400 / 94.0);
}
