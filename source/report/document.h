#pragma once

#include <cstddef>
#include <vector>
#include <wx/string.h>

#include "util/noncopyable.h"

namespace Report {

class Canvas;
struct PageFrame;

struct Item {
    wxString label;
    wxString value;
};

struct Section {
    wxString title;  // may be empty: no head text, half the head's height
    std::vector<Item> items;
};

// Index of the section that begins a page. Page n (from 1) holds the
// sections from entry n - 1 up to entry n.
using PageStart = std::size_t;

// A report: a title and titled sections of label/value items, laid out on
// pages that never split a section. Owned by whoever prints it; never copied.
class Document : private noncopyable {
public:
    // valueColumn: x of the values from the printable area's left edge, in points.
    explicit Document(const wxString& title, int valueColumn = 200);

    void AddSection(const wxString& title);
    // Appends to the last section; a non-empty label gets a colon. Throws
    // wruntime_error "No report section to add item" before any section.
    void AddItem(const wxString& label, const wxString& value);

    const wxString& Title() const { return title_; }
    int ValueColumn() const { return valueColumn_; }
    const std::vector<Section>& Sections() const { return sections_; }

    // Fills pageStarts. Throws wruntime_error "Not enough room on page to
    // create printout" when a section does not fit on an empty page.
    void Paginate(Canvas& canvas, const PageFrame& frame, std::vector<PageStart>& pageStarts) const;
    // Page head, then the sections of page pageIndex (from 0).
    void DrawPage(Canvas& canvas, const PageFrame& frame, std::size_t pageIndex,
                  const std::vector<PageStart>& pageStarts) const;

private:
    // Head and items of one section from y; returns the y below it.
    int LayOutSection(Canvas& canvas, const PageFrame& frame, const Section& section, int y, bool draw) const;
    int LayOutSectionHeader(Canvas& canvas, const PageFrame& frame, const wxString& title, int y, bool draw) const;
    void DrawPageHead(Canvas& canvas, const PageFrame& frame, std::size_t pageIndex, std::size_t pageCount) const;

    wxString title_;
    int valueColumn_;
    std::vector<Section> sections_;
};

// The y where the first section of every page begins.
int ContentTop(const PageFrame& frame);

// The report as plain text: the title, then per section its title and one
// "label value" line per item; a value's further lines are indented under it.
wxString PlainText(const Document& document);

}  // namespace Report
