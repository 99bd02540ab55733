#include "report/layout.h"

#include <algorithm>
#include <cmath>

namespace Report {

namespace {

bool IsBlank(wxUniChar c) {
    return c == ' ' || c == '\t';
}

// Index of the last blank such that the text before it fits, trying the
// blanks in order and stopping at the first whose text does not fit; npos
// when not even the text before the first blank fits. A blank that starts
// the piece has nothing before it, which always fits.
size_t LastBlankThatFits(const wxString& piece, int width, const Measure& measure) {
    size_t fit = wxString::npos;
    for (size_t i = 0; i < piece.length(); ++i) {
        if (!IsBlank(piece[i]))
            continue;
        if (measure(piece.Left(i)) > width)
            break;
        fit = i;
    }
    return fit;
}

// The longest prefix that fits, never shorter than half the piece, so a
// word wider than the column is cut in few parts and the loop ends.
size_t FitByBisection(const wxString& piece, int width, const Measure& measure) {
    size_t low = std::max<size_t>(1, piece.length() / 2);
    size_t high = piece.length() - 1;
    while (low < high) {
        const size_t middle = (low + high + 1) / 2;
        if (measure(piece.Left(middle)) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    return std::max<size_t>(low, 1);
}

void WrapPiece(wxString piece, int width, const Measure& measure, std::vector<wxString>& lines) {
    while (!piece.empty() && measure(piece) > width) {
        const size_t blank = LastBlankThatFits(piece, width, measure);
        // A cut after a blank keeps the blank at the end of the line.
        const size_t cut = blank != wxString::npos ? blank + 1 : FitByBisection(piece, width, measure);
        lines.push_back(piece.Left(cut));
        piece = piece.Mid(cut);
        piece.Trim(false);
    }
    // What is left takes its line, even when the cuts left nothing (a piece
    // that ended in blanks).
    lines.push_back(piece);
}

}  // namespace

int PointsToPixels(int points, int ppi) {
    return (points * ppi + 36) / 72;
}

int MillimetresToPixels(int mm, int ppi) {
    return static_cast<int>(std::lround(mm * ppi / 25.4));
}

PageFrame PrintableArea(const PaperRect& paper, const MarginsMm& margins, int ppiX, int ppiY) {
    PageFrame frame;
    frame.ppiX = ppiX;
    frame.ppiY = ppiY;
    frame.left = paper.x + MillimetresToPixels(margins.left, ppiX);
    frame.top = paper.y + MillimetresToPixels(margins.top, ppiY);
    frame.width = paper.width - MillimetresToPixels(margins.left + margins.right, ppiX);
    frame.height = paper.height - MillimetresToPixels(margins.top + margins.bottom, ppiY);
    return frame;
}

Canvas::~Canvas() = default;

std::vector<wxString> WrapLines(const wxString& text, int width, const Measure& measure) {
    wxString trimmed = text;
    trimmed.Trim(true).Trim(false);
    std::vector<wxString> lines;
    if (trimmed.empty()) {
        lines.emplace_back();
        return lines;
    }
    size_t start = 0;
    for (;;) {
        const size_t end = trimmed.find('\n', start);
        WrapPiece(trimmed.substr(start, end == wxString::npos ? wxString::npos : end - start), width, measure,
                  lines);
        if (end == wxString::npos)
            break;
        start = end + 1;
    }
    return lines;
}

int DrawWrappedText(Canvas& canvas, const wxString& text, int x, int y, int width, int lineHeight, bool draw) {
    const std::vector<wxString> lines =
        WrapLines(text, width, [&canvas](const wxString& part) { return canvas.TextWidth(part); });
    for (const wxString& line : lines) {
        if (draw && !line.empty())
            canvas.DrawText(line, x, y);
        y += lineHeight;
    }
    return y;
}

double LogoScale(const LogoSize& logo, int width, int ppi) {
    if (logo.width <= 0 || logo.height <= 0)
        return 0.0;
    return std::min(width / (2.0 * logo.width), ppi / 1.5 / logo.height);
}

}  // namespace Report
