#include "report/pdfwriter.h"

#include <wx/cmndata.h>
#include <wx/dcprint.h>
#include <wx/filename.h>

#include "report/printout.h"
#include "util/log.h"
#include "util/wruntimeerror.h"

// Windows writes PDF through its own printer "Microsoft Print to PDF" (part
// of Windows 10 and later), told the file name, so that the pages are the
// same drawing as on paper. That printer keeps no document information, so
// the metadata is not written; the file's name carries the report's.
namespace {

const wxChar* const kPdfPrinter = wxT("Microsoft Print to PDF");

[[noreturn]] void Fail(const wxString& path, const char* why) {
    VEMO_LOG("report", "WriteReportPdf")("Cannot write %s: %s", path, why);
    throw wruntime_error(wxString::Format(_("The PDF file could not be written:\n%s"), path));
}

void PrintPages(Report::Printout& printout, wxDC& dc, const wxString& path) {
    printout.OnPreparePrinting();
    if (printout.PageCount() == 0) {
        printout.SetDC(nullptr);
        printout.RethrowFailure();
        return;
    }
    const int pages = static_cast<int>(printout.PageCount());
    printout.OnBeginPrinting();
    if (!printout.OnBeginDocument(1, pages))
        Fail(path, "the printer did not start the document");
    for (int page = 1; page <= pages; ++page) {
        dc.StartPage();
        printout.OnPrintPage(page);
        dc.EndPage();
    }
    printout.OnEndDocument();
    printout.OnEndPrinting();
}

}  // namespace

void WriteReportPdf(Report::Printout& printout, const wxSize& paperMm, const PdfMetadata&, const wxString& path) {
    wxPrintData data;
    data.SetPrinterName(kPdfPrinter);
    data.SetPaperSize(paperMm);
    data.SetPaperId(wxPAPER_NONE);
    data.SetFilename(wxFileName(path).GetFullPath());
    wxPrinterDC dc(data);
    if (!dc.IsOk())
        Fail(path, "the printer Microsoft Print to PDF is not installed");
    const wxSize ppi = dc.GetPPI();
    const wxSize pixels = dc.GetSize();
    printout.SetDC(&dc);
    printout.SetPPIScreen(ppi.x, ppi.y);
    printout.SetPPIPrinter(ppi.x, ppi.y);
    printout.SetPageSizePixels(pixels.x, pixels.y);
    printout.SetPageSizeMM(paperMm.x, paperMm.y);
    printout.SetPaperRectPixels(dc.GetPaperRect());
    try {
        PrintPages(printout, dc, path);
    } catch (...) {
        printout.SetDC(nullptr);
        throw;
    }
    printout.SetDC(nullptr);
}
