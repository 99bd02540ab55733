/*
 * Paints the panel's stored bitmap at the origin on every paint event.
 */
#include "mainframe/bitmappanel.h"

#include <wx/dcclient.h>

BitmapPanel::BitmapPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos,
                         const wxSize& size, long style)
    : wxPanel(parent, id, pos, size, style) {
    Bind(wxEVT_PAINT, &BitmapPanel::OnPaint, this);
}

void BitmapPanel::OnPaint(wxPaintEvent&) {
    // The paint DC is created even when there is no bitmap, because a paint handler must always
    // create one.
    wxPaintDC dc(this);
    if (bitmap_.IsOk())
        dc.DrawBitmap(bitmap_, 0, 0, false);
}
