#include "report/pdfwriter.h"

#include <cmath>
#include <wx/bitmap.h>
#include <wx/cmndata.h>
#include <wx/dcmemory.h>
#include <wx/dcprint.h>
#include <wx/filename.h>
#include <wx/paper.h>

#include "report/printout.h"
#include "util/log.h"
#include "util/wruntimeerror.h"

// Windows writes PDF through its own printer "Microsoft Print to PDF" (part
// of Windows 10 and later), told the file name, so that the pages are the
// same drawing as on paper. That printer keeps no document information, so
// the metadata is not written; the file's name carries the report's.
namespace {

const wxChar* const kPdfPrinter = wxT("Microsoft Print to PDF");

[[noreturn]] void Fail(const wxString& path, const wxString& why) {
    VEMO_LOG("report", "WriteReportPdf")("Cannot write %s: %s", path, why);
    throw wruntime_error(wxString::Format(_("The PDF file could not be written:\n%s\n%s"), path, why));
}

// The printout's device for as long as it lives, as a printer of the DC's
// resolution would set it up.
class PrintoutDevice {
public:
    PrintoutDevice(Report::Printout& printout, wxDC& dc, const wxSize& paperMm, const wxSize& pixels)
        : printout_(printout) {
        const wxSize ppi = dc.GetPPI();
        printout.SetDC(&dc);
        printout.SetPPIScreen(ppi.x, ppi.y);
        printout.SetPPIPrinter(ppi.x, ppi.y);
        printout.SetPageSizePixels(pixels.x, pixels.y);
        printout.SetPageSizeMM(paperMm.x, paperMm.y);
        printout.SetPaperRectPixels(wxRect(wxPoint(0, 0), pixels));
    }
    ~PrintoutDevice() { printout_.SetDC(nullptr); }

private:
    Report::Printout& printout_;
};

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
        Fail(path, _("The printer did not start the document."));
    for (int page = 1; page <= pages; ++page) {
        dc.StartPage();
        printout.OnPrintPage(page);
        dc.EndPage();
    }
    printout.OnEndDocument();
    printout.OnEndPrinting();
}

// "Microsoft Print to PDF" takes only the papers it lists and puts a custom
// size on Letter instead: a paper of a known size goes by its id (A4,
// Letter, ...), and only another size is given as it is.
void SetPaper(wxPrintData& data, const wxSize& paperMm) {
    const wxPrintPaperType* known = wxThePrintPaperDatabase->FindPaperType(wxSize(paperMm.x * 10, paperMm.y * 10));
    if (known && known->GetId() != wxPAPER_NONE) {
        data.SetPaperId(known->GetId());
        return;
    }
    data.SetPaperId(wxPAPER_NONE);
    data.SetPaperSize(paperMm);
}

}  // namespace

// Laid out on a memory DC at the screen's resolution, as a printer of that
// resolution would: no printer needs to be there to find that a report does
// not fit.
void CheckReportLayout(Report::Printout& printout, const wxSize& paperMm) {
    wxBitmap bitmap(1, 1);
    wxMemoryDC dc(bitmap);
    const wxSize ppi = dc.GetPPI();
    const wxSize pixels(static_cast<int>(std::lround(paperMm.x * ppi.x / 25.4)),
                        static_cast<int>(std::lround(paperMm.y * ppi.y / 25.4)));
    PrintoutDevice device(printout, dc, paperMm, pixels);
    printout.OnPreparePrinting();
    printout.RethrowFailure();
}

void WriteReportPdf(Report::Printout& printout, const wxSize& paperMm, const PdfMetadata&, const wxString& path) {
    wxPrintData data;
    data.SetPrinterName(kPdfPrinter);
    SetPaper(data, paperMm);
    data.SetFilename(wxFileName(path).GetFullPath());
    wxPrinterDC dc(data);
    if (!dc.IsOk())
        Fail(path, wxString::Format(_("The printer %s is not installed."), kPdfPrinter));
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
