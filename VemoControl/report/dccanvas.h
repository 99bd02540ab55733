#pragma once

#include <wx/bitmap.h>
#include <wx/dc.h>

#include "report/layout.h"

namespace Report {

// A report drawn on a toolkit device context: a printer, a preview, a bitmap
// or (through a graphics context) a PDF page.
class DcCanvas : public Canvas {
public:
    // logo may be invalid: the page head then has none.
    DcCanvas(wxDC& dc, const wxBitmap& logo, const wxString& fontFamily);

    void SetFontHeight(int pixels) override;
    int TextWidth(const wxString& text) override;
    void DrawText(const wxString& text, int x, int y) override;
    void DrawLine(int x1, int y1, int x2, int y2) override;
    void BeginPage(int penWidth) override;
    LogoSize Logo() override;
    void DrawLogo(int right, int top, double scale) override;

private:
    wxDC& dc_;
    const wxBitmap& logo_;
    wxString family_;
};

// The "company_logo" picture from the program's folder, loaded once; an
// invalid bitmap when it is missing.
const wxBitmap& CompanyLogo();

}  // namespace Report
