#include "report/pdfwriter.h"

#include <wx/cmndata.h>
#include <wx/paper.h>

// WriteReportPdf stands on each platform's own PDF output:
// platform/linux/pdfwriter.cpp and platform/windows/pdfwriter.cpp.

wxSize PaperSizeMm(const wxPrintData& printData) {
    wxSize mm;
    if (wxThePrintPaperDatabase && printData.GetPaperId() != wxPAPER_NONE) {
        const wxSize tenths = wxThePrintPaperDatabase->GetSize(printData.GetPaperId());
        mm = wxSize(tenths.x / 10, tenths.y / 10);
    }
    if (mm.x <= 0 || mm.y <= 0)
        mm = printData.GetPaperSize();
    if (mm.x <= 0 || mm.y <= 0)
        mm = wxSize(210, 297);
    if (printData.GetOrientation() == wxLANDSCAPE)
        mm = wxSize(mm.y, mm.x);
    return mm;
}
