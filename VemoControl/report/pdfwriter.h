#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

namespace Report {
class Printout;
}
class wxPrintData;

// Document information of a written PDF.
struct PdfMetadata {
    wxString title;
    wxString subject;
    wxString keywords;
};

// Paper of the print setting in millimetres, turned for landscape; A4 when
// the paper is unknown.
wxSize PaperSizeMm(const wxPrintData& printData);

// Lays the printout out on paper of this size as the PDF and a printer do,
// without writing anything; throws the layout's failure ("Not enough room on
// page to create printout").
void CheckReportLayout(Report::Printout& printout, const wxSize& paperMm);

// Writes every page of the printout to a PDF file at `path`, the same
// drawing as on paper (cairo's PDF surface under a toolkit graphics
// context), through a temporary file renamed over `path`, so that a file
// already there is replaced whole or not at all. Throws wruntime_error
// "The PDF file could not be written" with the path and the reason, and
// rethrows the printout's layout failure before anything is written.
void WriteReportPdf(Report::Printout& printout, const wxSize& paperMm, const PdfMetadata& metadata,
                    const wxString& path);
