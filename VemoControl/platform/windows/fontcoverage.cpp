#include <windows.h>

#include <vector>
#include <wx/dcmemory.h>
#include <wx/font.h>

#include "report/fontfamily.h"

namespace Report {

// A 10-point font of the family in a memory device context; one of the
// font's Unicode ranges must begin exactly at U+2070.
bool FamilyCoversSuperscripts(const wxString& family) {
    wxMemoryDC dc;
    const wxFont font(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, family);
    dc.SetFont(font);
    const HDC hdc = static_cast<HDC>(dc.GetHDC());
    const DWORD size = GetFontUnicodeRanges(hdc, nullptr);
    if (size == 0)
        return false;
    std::vector<unsigned char> buffer(size);
    auto* glyphs = reinterpret_cast<GLYPHSET*>(buffer.data());
    glyphs->cbThis = size;
    if (GetFontUnicodeRanges(hdc, glyphs) == 0)
        return false;
    for (DWORD i = 0; i < glyphs->cRanges; ++i)
        if (glyphs->ranges[i].wcLow == 0x2070)
            return true;
    return false;
}

}  // namespace Report
