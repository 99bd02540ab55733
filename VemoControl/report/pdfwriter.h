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

// Writes every page of the printout to a PDF file at `path`, the same
// drawing as on paper (cairo's PDF surface under a toolkit graphics
// context), through a temporary file renamed over `path`. Throws
// wruntime_error when the file cannot be written and rethrows the
// printout's pagination failure.
void WriteReportPdf(Report::Printout& printout, const wxSize& paperMm, const PdfMetadata& metadata,
                    const wxString& path);
