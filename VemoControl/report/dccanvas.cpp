/*
 * Implements the report canvas on a toolkit device context, and loads the company logo once per
 * run. Font, text, line and pen calls go straight to the wrapped DC. The logo is drawn in its own
 * pixels under a temporarily multiplied user scale, and the earlier scale is put back afterwards.
 */
#include "report/dccanvas.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

#include "util/platformpaths.h"

namespace Report {

DcCanvas::DcCanvas(wxDC& dc, const wxBitmap& logo, const wxString& fontFamily)
    : dc_(dc), logo_(logo), family_(fontFamily) {}

void DcCanvas::SetFontHeight(int pixels) {
    wxFont font(wxFontInfo().Family(wxFONTFAMILY_SWISS).FaceName(family_));
    // A zero width asks for the height only, so the face's own proportions decide the width.
    font.SetPixelSize(wxSize(0, pixels));
    dc_.SetFont(font);
}

int DcCanvas::TextWidth(const wxString& text) {
    wxCoord width = 0, height = 0;
    dc_.GetTextExtent(text, &width, &height);
    return width;
}

void DcCanvas::DrawText(const wxString& text, int x, int y) {
    dc_.DrawText(text, x, y);
}

void DcCanvas::DrawLine(int x1, int y1, int x2, int y2) {
    dc_.DrawLine(x1, y1, x2, y2);
}

void DcCanvas::BeginPage(int penWidth) {
    dc_.SetTextForeground(*wxBLACK);
    dc_.SetTextBackground(*wxWHITE);
    dc_.SetPen(wxPen(*wxBLACK, penWidth, wxPENSTYLE_SOLID));
}

LogoSize DcCanvas::Logo() {
    if (!logo_.IsOk())
        return LogoSize{};
    return LogoSize{logo_.GetWidth(), logo_.GetHeight()};
}

void DcCanvas::DrawLogo(int right, int top, double scale) {
    // Drawn at its own resolution under a scaled user scale, so the printer
    // gets the picture's pixels and scales them itself.
    double userX = 1.0, userY = 1.0;
    dc_.GetUserScale(&userX, &userY);
    dc_.SetUserScale(scale * userX, scale * userX);
    // The target position is divided by scale because the DC multiplies it back. For example,
    // right 1200 at scale 2 with a 100-pixel logo gives x 500, so the logo ends at 600 × 2 = 1200
    // on the page.
    dc_.DrawBitmap(logo_, static_cast<wxCoord>(right / scale) - logo_.GetWidth(), static_cast<wxCoord>(top / scale),
                   false);
    // Restoring the saved scale keeps a preview's own scaling intact for the text drawn after the
    // logo.
    dc_.SetUserScale(userX, userY);
}

const wxBitmap& CompanyLogo() {
    static const wxBitmap logo = [] {
        const wxString path = PlatformPaths::ProgramDataFolder() + wxT("company_logo.png");
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        // Silences the toolkit's error reporting for a missing or broken file; that case yields an
        // invalid bitmap instead.
        wxLogNull quiet;
        wxImage image;
        if (!wxFileName::FileExists(path) || !image.LoadFile(path, wxBITMAP_TYPE_PNG))
            return wxBitmap();
        return wxBitmap(image);
    }();
    return logo;
}

}  // namespace Report
