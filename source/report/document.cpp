/*
 * Lays out and prints a report Document, and renders it as plain text. LayOutSection is one
 * routine run with draw false to measure and draw true to paint, so Paginate and DrawPage agree on
 * where each section ends. Paginate must run first: it fills pageStarts, whose size is the page
 * count. DrawPage then paints the page head and that page's sections from ContentTop. Sizes are
 * given in points and converted to pixels through the frame.
 */
#include "report/document.h"

#include <algorithm>
#include <wx/arrstr.h>
#include <wx/intl.h>

#include "report/layout.h"
#include "util/wruntimeerror.h"

namespace Report {

namespace {

constexpr int kHeadTitlePoints = 20;
constexpr int kPageLineOffsetPoints = 24;
constexpr int kContentGapPoints = 12;
constexpr int kSectionHeadPoints = 20;
constexpr int kSectionRuleLiftPoints = 5;
constexpr int kSectionTitlePoints = 12;
constexpr int kItemPoints = 10;
constexpr int kItemLinePoints = 12;

void SetItemFont(Canvas& canvas, const PageFrame& frame) {
    canvas.SetFontHeight(frame.Px(kItemPoints));
}

}  // namespace

// The page line's offset and the gap are converted separately, then added below the frame's top.
int ContentTop(const PageFrame& frame) {
    return frame.top + frame.Px(kPageLineOffsetPoints) + frame.Px(kContentGapPoints);
}

Document::Document(const wxString& title, int valueColumn) : title_(title), valueColumn_(valueColumn) {}

void Document::AddSection(const wxString& title) {
    sections_.push_back(Section{title, {}});
}

void Document::AddItem(const wxString& label, const wxString& value) {
    if (sections_.empty())
        throw wruntime_error(_("No report section to add item"));
    // Only non-empty labels get a colon, so rows with an empty label stay blank.
    sections_.back().items.push_back(Item{label.empty() ? label : label + wxT(":"), value});
}

int Document::LayOutSectionHeader(Canvas& canvas, const PageFrame& frame, const wxString& title, int y,
                                  bool draw) const {
    const int h = frame.Px(kSectionHeadPoints);
    if (draw) {
        // The rule sits kSectionRuleLiftPoints above the head's bottom, and the title is drawn at
        // the bottom y.
        const int rule = y + h - frame.Px(kSectionRuleLiftPoints);
        canvas.DrawLine(frame.left, rule, frame.Right(), rule);
        canvas.SetFontHeight(frame.Px(kSectionTitlePoints));
        canvas.DrawText(title, frame.left, y + h);
        // Switches back to the item font after the title, because the items are laid out next.
        SetItemFont(canvas, frame);
    }
    // A section without a title takes one head height, a titled section two.
    return title.empty() ? y + h : y + 2 * h;
}

int Document::LayOutSection(Canvas& canvas, const PageFrame& frame, const Section& section, int y,
                            bool draw) const {
    y = LayOutSectionHeader(canvas, frame, section.title, y, draw);
    const int x = frame.left + frame.Px(valueColumn_);
    const int lineHeight = frame.Px(kItemLinePoints);
    for (const Item& item : section.items) {
        if (draw && !item.label.empty())
            canvas.DrawText(item.label, frame.left, y);
        // The value may wrap; the returned y is below its last line, and the label sits only
        // beside the first line.
        y = DrawWrappedText(canvas, item.value, x, y, frame.Right() - x, lineHeight, draw);
    }
    return y;
}

void Document::Paginate(Canvas& canvas, const PageFrame& frame, std::vector<PageStart>& pageStarts) const {
    // Measuring uses the same item font that DrawPage sets, so measured heights match drawn ones.
    SetItemFont(canvas, frame);
    // Page 1 always begins at section 0.
    pageStarts.assign(1, 0);
    int y = ContentTop(frame);
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        int end = LayOutSection(canvas, frame, sections_[i], y, false);
        if (end > frame.Bottom()) {
            // This section already opens the current page and still does not fit, so moving it
            // cannot help.
            if (pageStarts.back() == i)
                throw wruntime_error(_("Not enough room on page to create printout"));
            pageStarts.push_back(i);
            end = LayOutSection(canvas, frame, sections_[i], ContentTop(frame), false);
            // Moved to an empty page it must fit there too, or it would run
            // off the paper.
            if (end > frame.Bottom())
                throw wruntime_error(_("Not enough room on page to create printout"));
        }
        y = end;
    }
}

void Document::DrawPageHead(Canvas& canvas, const PageFrame& frame, std::size_t pageIndex,
                            std::size_t pageCount) const {
    // BeginPage gets pixels per point in integer division: at 300 ppi it receives 4.
    canvas.BeginPage(frame.ppiY / 72);
    const LogoSize logo = canvas.Logo();
    const double scale = LogoScale(logo, frame.width, frame.ppiY);
    // A scale of zero or less leaves the logo out.
    if (scale > 0)
        canvas.DrawLogo(frame.Right(), frame.top, scale);
    canvas.SetFontHeight(frame.Px(kHeadTitlePoints));
    canvas.DrawText(title_, frame.left, frame.top);
    // The page line's size is truncated, unlike the other sizes.
    canvas.SetFontHeight(frame.ppiY * 10 / 72);
    canvas.DrawText(wxString::Format(_("Page %d of %d"), static_cast<int>(pageIndex + 1), static_cast<int>(pageCount)),
                    frame.left, frame.top + frame.Px(kPageLineOffsetPoints));
}

void Document::DrawPage(Canvas& canvas, const PageFrame& frame, std::size_t pageIndex,
                        const std::vector<PageStart>& pageStarts) const {
    // An index past the last page draws nothing.
    if (pageIndex >= pageStarts.size())
        return;
    DrawPageHead(canvas, frame, pageIndex, pageStarts.size());
    SetItemFont(canvas, frame);
    // A page runs to the next page's first section; the last page runs to the end of the sections.
    const std::size_t end = pageIndex + 1 < pageStarts.size() ? pageStarts[pageIndex + 1] : sections_.size();
    int y = ContentTop(frame);
    for (std::size_t i = pageStarts[pageIndex]; i < end && i < sections_.size(); ++i)
        y = LayOutSection(canvas, frame, sections_[i], y, true);
}

wxString PlainText(const Document& document) {
    wxString text = document.Title() + wxT("\n");
    for (const Section& section : document.Sections()) {
        text += wxT("\n");
        if (!section.title.empty())
            text += section.title + wxT("\n");
        for (const Item& item : section.items) {
            wxString value = item.value;
            // Values are trimmed at both ends; a value that ends up empty prints its label alone.
            value.Trim(true).Trim(false);
            if (value.empty()) {
                text += item.label + wxT("\n");
                continue;
            }
            wxString lead = item.label.empty() ? wxString() : item.label + wxT(" ");
            // Later lines are indented by the label's width plus its space; for example,
            // "Detector:" gives 10 spaces.
            const wxString indent(' ', lead.length());
            // '\0' as the escape character turns escaping off, so every newline splits.
            for (const wxString& piece : wxSplit(value, '\n', '\0')) {
                wxString line = lead + piece;
                // Trailing blanks are cut from each line, so an empty inner line prints as an
                // empty line.
                text += line.Trim(true) + wxT("\n");
                lead = indent;
            }
        }
    }
    return text;
}

}  // namespace Report
