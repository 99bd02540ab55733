#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

// A panel that shows one bitmap at its top-left corner. Whoever changes the
// bitmap refreshes the panel; painting never recomputes anything, so the strip
// chart costs one blit per repaint.
class BitmapPanel : public wxPanel {
public:
    BitmapPanel(wxWindow* parent, wxWindowID id = wxID_ANY,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxTAB_TRAVERSAL | wxBORDER_SIMPLE);

    void SetBitmap(const wxBitmap& bitmap) { bitmap_ = bitmap; }
    const wxBitmap& GetBitmap() const { return bitmap_; }
    wxBitmap& GetBitmap() { return bitmap_; }

private:
    void OnPaint(wxPaintEvent& event);

    wxBitmap bitmap_;
};
