/*
 * Renders a report printout to PDF through cairo. A PDF surface, scaled from 600-ppi pixels to
 * points, sits under a toolkit graphics context and DC that the printout draws on as it would on a
 * printer. LayOut builds that stack and paginates, and only when there are pages does it hand over
 * to DrawPages, which draws each page and ends it with a page break. The bytes collect in memory
 * and reach the file only after cairo reports success. The same stack without a byte sink only
 * checks whether the layout fits.
 */
#include "report/pdfwriter.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/paper.h>

#include "report/printout.h"
#include "util/atomicfile.h"
#include "util/programnames.h"
#include "util/wruntimeerror.h"

namespace {

// Drawn at this many pixels per inch and scaled to PDF points, so that the
// layout's integer pixels are as fine as on a good printer.
constexpr int kPdfPpi = 600;
constexpr double kMmPerInch = 25.4;

// cairo's stream callback: each chunk is appended to the std::string given as closure, and no
// error is ever reported.
cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// For example, 210 mm gives 210 × 600 / 25.4 = 4960.6, which rounds to 4961 pixels.
int MmToPixels(int mm) {
    return static_cast<int>(std::lround(mm * kPdfPpi / kMmPerInch));
}

// A PDF document of pages the paper's size; its bytes go to `bytes`, or
// nowhere when only the layout is wanted.
Surface PdfSurface(const wxSize& paperMm, std::string* bytes) {
    // cairo sizes PDF pages in points, 72 to the inch, so 210 × 297 mm becomes about 595 × 842
    // points. With a null write function, cairo renders but discards the output.
    const double pointsPerMm = 72.0 / kMmPerInch;
    return Surface(cairo_pdf_surface_create_for_stream(bytes ? AppendToString : nullptr, bytes,
                                                       paperMm.x * pointsPerMm, paperMm.y * pointsPerMm));
}

void SetMetadata(cairo_surface_t* surface, const PdfMetadata& metadata) {
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, metadata.title.utf8_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_SUBJECT, metadata.subject.utf8_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_KEYWORDS, metadata.keywords.utf8_str());
    // The creator entry is the program's name and version; the other three entries come from the
    // caller.
    const wxString creator = wxString(kAppName) + wxT(" ") + kProgramVersion;
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, creator.utf8_str());
}

// The printout's device for as long as it lives, as a printer would set it up.
class PrintoutDevice {
public:
    PrintoutDevice(Report::Printout& printout, wxDC& dc, const wxSize& paperMm) : printout_(printout) {
        const int width = MmToPixels(paperMm.x), height = MmToPixels(paperMm.y);
        printout.SetDC(&dc);
        // Screen and printer resolutions are both 600, so one layout pixel is one drawn unit. The
        // paper rectangle starts at 0,0 with no unprintable border.
        printout.SetPPIScreen(kPdfPpi, kPdfPpi);
        printout.SetPPIPrinter(kPdfPpi, kPdfPpi);
        printout.SetPageSizePixels(width, height);
        printout.SetPageSizeMM(paperMm.x, paperMm.y);
        printout.SetPaperRectPixels(wxRect(0, 0, width, height));
    }
    // Runs also when LayOut throws, so the printout never keeps a pointer to a destroyed DC.
    ~PrintoutDevice() { printout_.SetDC(nullptr); }

private:
    Report::Printout& printout_;
};

// Lays the printout out on the surface, then lets `draw` make its pages;
// throws the layout's failure instead.
void LayOut(Report::Printout& printout, cairo_surface_t* surface, const wxSize& paperMm,
            const std::function<void(cairo_t*, wxGraphicsContext*)>& draw) {
    std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface));
    // One pixel becomes 72/600 = 0.12 point, so a page 4961 pixels wide fills about 595 points.
    cairo_scale(context.get(), 72.0 / kPdfPpi, 72.0 / kPdfPpi);
    wxGraphicsContext* graphics =
        wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(context.get());
    wxGCDC dc(graphics);
    // Declared after dc so that it is destroyed first and detaches the DC while the DC still
    // exists.
    PrintoutDevice device(printout, dc, paperMm);
    printout.OnPreparePrinting();
    // A layout failure surfaces before any page is drawn. A layout of zero pages skips drawing
    // altogether.
    printout.RethrowFailure();
    if (printout.PageCount() > 0)
        draw(context.get(), graphics);
}

// Every page, each closed with cairo's page break.
void DrawPages(Report::Printout& printout, cairo_t* context, wxGraphicsContext* graphics) {
    printout.OnBeginPrinting();
    const int pages = static_cast<int>(printout.PageCount());
    // When the printout refuses to begin, no page is drawn, but OnEndPrinting still runs.
    if (printout.OnBeginDocument(1, pages)) {
        for (int page = 1; page <= pages; ++page) {
            printout.OnPrintPage(page);
            // Hands pending drawing to cairo before cairo_show_page closes the page.
            graphics->Flush();
            cairo_show_page(context);
        }
        printout.OnEndDocument();
    }
    printout.OnEndPrinting();
}

wruntime_error PdfNotWritten(const wxString& path, const wxString& reason) {
    return wruntime_error(wxString::Format(_("The PDF file could not be written:\n%s\n%s"), path, reason));
}

}  // namespace

// The size comes from the first usable source: the paper database by id (tenths of a millimetre,
// truncated, so 2100 × 2970 gives 210 × 297), then the print data's own size, then A4. Landscape
// swaps the sides afterwards.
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

void CheckReportLayout(Report::Printout& printout, const wxSize& paperMm) {
    const Surface surface = PdfSurface(paperMm, nullptr);
    LayOut(printout, surface.get(), paperMm, [](cairo_t*, wxGraphicsContext*) {});
}

void WriteReportPdf(Report::Printout& printout, const wxSize& paperMm, const PdfMetadata& metadata,
                    const wxString& path) {
    std::string bytes;
    const Surface surface = PdfSurface(paperMm, &bytes);
    SetMetadata(surface.get(), metadata);
    LayOut(printout, surface.get(), paperMm, [&printout](cairo_t* context, wxGraphicsContext* graphics) {
        DrawPages(printout, context, graphics);
    });
    // Finishing writes the last of the document into the byte string. cairo's error status
    // persists, so this one check also covers errors from earlier drawing calls.
    cairo_surface_finish(surface.get());
    const cairo_status_t status = cairo_surface_status(surface.get());
    if (status != CAIRO_STATUS_SUCCESS)
        throw PdfNotWritten(path, wxString::FromUTF8(cairo_status_to_string(status)));
    try {
        // The file is written only here, once the whole PDF is in memory. A file error is reported
        // with the same message as a cairo failure.
        WriteFileAtomically(path, bytes);
    } catch (const AtomicFileError& e) {
        throw PdfNotWritten(path, e.Reason());
    }
}
