#pragma once

#include <functional>
#include <vector>
#include <wx/string.h>

// Page geometry and text layout of a printed report, in device pixels. The
// drawing goes through Canvas, so the same layout fills a printer page, a
// preview, a bitmap or a PDF page, and tests measure it with a fake.
namespace Report {

// Points (1/72 inch) to device pixels, rounded as integers: (pt x PPI + 36) / 72.
int PointsToPixels(int points, int ppi);
// Millimetres to device pixels, the nearest integer (halves away from zero).
int MillimetresToPixels(int mm, int ppi);

struct PaperRect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct MarginsMm {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The printable area of a page and the resolution it is drawn at.
struct PageFrame {
    int left = 0, top = 0, width = 0, height = 0;
    int ppiX = 72, ppiY = 72;

    int Right() const { return left + width - 1; }
    int Bottom() const { return top + height - 1; }
    // Distances in points go by the vertical resolution, also across.
    int Px(int points) const { return PointsToPixels(points, ppiY); }
};

// The paper rectangle less the margins: left and right by the horizontal
// resolution, top and bottom by the vertical one.
PageFrame PrintableArea(const PaperRect& paper, const MarginsMm& margins, int ppiX, int ppiY);

struct LogoSize {
    int width = 0, height = 0;
};

// What a report is drawn on.
class Canvas {
public:
    virtual ~Canvas();
    // The report's font (its family chosen once) at this pixel height.
    virtual void SetFontHeight(int pixels) = 0;
    virtual int TextWidth(const wxString& text) = 0;
    virtual void DrawText(const wxString& text, int x, int y) = 0;
    virtual void DrawLine(int x1, int y1, int x2, int y2) = 0;
    // Black text on white, a solid black pen of this width.
    virtual void BeginPage(int penWidth) = 0;
    // 0 x 0 when the logo could not be loaded.
    virtual LogoSize Logo() = 0;
    // The logo scaled by `scale`, its top at `top` and its right edge at `right`.
    virtual void DrawLogo(int right, int top, double scale) = 0;
};

// Width of a text in device pixels.
using Measure = std::function<int(const wxString&)>;

// The lines a value takes in a column `width` wide: trimmed, split at line
// feeds, each piece broken after the last blank that keeps the text before it
// within the width (a blank that begins a piece counts, with nothing before
// it), or, for a word wider than the column, at the longest prefix that fits
// but never below half the piece. What is left of a piece takes a line even
// when nothing is left. An empty text is one empty line.
std::vector<wxString> WrapLines(const wxString& text, int width, const Measure& measure);

// Draws (when `draw`) the wrapped lines from (x, y), one per lineHeight;
// returns the y after the last line.
int DrawWrappedText(Canvas& canvas, const wxString& text, int x, int y, int width, int lineHeight, bool draw);

// Scale of the logo in the page head: at most half the printable width wide
// and 1/1.5 inch high. 0 for a logo without size.
double LogoScale(const LogoSize& logo, int width, int ppi);

}  // namespace Report
