/*
 * Renders a report printout into a PDF file through cairo. The page is drawn into a graphics
 * context at 600 pixels per inch over a cairo PDF surface, which is sized in points and writes
 * into a memory buffer. Only a finished, error-free document is written to disk, atomically. The
 * printout must stay attached to the context only while drawing is under way.
 */
#include "report/pdfwriter.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cmath>
#include <memory>
#include <string>
#include <wx/dcgraph.h>
#include <wx/graphics.h>

#include "report/printout.h"
#include "util/atomicfile.h"
#include "util/programnames.h"
#include "util/wruntimeerror.h"

namespace {

// Drawn at this many pixels per inch and scaled to PDF points, so that the
// layout's integer pixels are as fine as on a good printer.
constexpr int kPdfPpi = 600;
// Used to convert millimetres both to 600-ppi pixels and to PDF points (72 per inch).
constexpr double kMmPerInch = 25.4;

// This is cairo's write callback. It gathers the whole PDF in memory, so the target file is
// untouched if rendering fails.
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

// For example, 210 mm gives 210 × 600 / 25.4 = 4960.6, which rounds to 4961 pixels.
int MmToPixels(int mm) {
    return static_cast<int>(std::lround(mm * kPdfPpi / kMmPerInch));
}

void SetMetadata(cairo_surface_t* surface, const PdfMetadata& metadata) {
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, metadata.title.utf8_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_SUBJECT, metadata.subject.utf8_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_KEYWORDS, metadata.keywords.utf8_str());
    const wxString creator = wxString(kAppName) + wxT(" ") + kProgramVersion;
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, creator.utf8_str());
}

void SetUpPrintout(Report::Printout& printout, wxDC& dc, const wxSize& paperMm) {
    const int width = MmToPixels(paperMm.x), height = MmToPixels(paperMm.y);
    printout.SetDC(&dc);
    // Screen and printer resolution are both 600, so the layout's pixels map one to one onto the
    // drawing pixels.
    printout.SetPPIScreen(kPdfPpi, kPdfPpi);
    printout.SetPPIPrinter(kPdfPpi, kPdfPpi);
    printout.SetPageSizePixels(width, height);
    printout.SetPageSizeMM(paperMm.x, paperMm.y);
    printout.SetPaperRectPixels(wxRect(0, 0, width, height));
}

// Every page, each closed with cairo's page break.
void DrawPages(Report::Printout& printout, cairo_t* context, const wxSize& paperMm) {
    // 600 drawing pixels become 72 points, which is one inch on the PDF page.
    cairo_scale(context, 72.0 / kPdfPpi, 72.0 / kPdfPpi);
    wxGraphicsContext* graphics = wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(context);
    wxGCDC dc(graphics);
    SetUpPrintout(printout, dc, paperMm);
    printout.OnPreparePrinting();
    if (printout.PageCount() == 0) {
        // The device context is a local in this function, so it is detached before anything is
        // rethrown.
        printout.SetDC(nullptr);
        printout.RethrowFailure();
        return;
    }
    printout.OnBeginPrinting();
    const int pages = static_cast<int>(printout.PageCount());
    // If OnBeginDocument refuses, no page is drawn, but OnEndPrinting still runs.
    if (printout.OnBeginDocument(1, pages)) {
        for (int page = 1; page <= pages; ++page) {
            printout.OnPrintPage(page);
            // Pending drawing is flushed so that it lands on the page that cairo_show_page closes.
            graphics->Flush();
            cairo_show_page(context);
        }
        printout.OnEndDocument();
    }
    printout.OnEndPrinting();
    printout.SetDC(nullptr);
}

}  // namespace

void WriteReportPdf(Report::Printout& printout, const wxSize& paperMm, const PdfMetadata& metadata,
                    const wxString& path) {
    std::string bytes;
    // For example, 210 mm × 72 / 25.4 gives about 595.3 points.
    const double pointsPerMm = 72.0 / kMmPerInch;
    std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(cairo_pdf_surface_create_for_stream(
        AppendToString, &bytes, paperMm.x * pointsPerMm, paperMm.y * pointsPerMm));
    SetMetadata(surface.get(), metadata);
    {
        std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface.get()));
        DrawPages(printout, context.get(), paperMm);
    }
    // Finishing the surface produces the remaining PDF bytes. Its status reports any earlier
    // drawing or stream error.
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw wruntime_error(wxString::Format(_("The PDF file could not be written:\n%s"), path));
    try {
        WriteFileAtomically(path, bytes);
    } catch (const wruntime_error&) {
        throw;
    } catch (const std::exception&) {
        throw wruntime_error(wxString::Format(_("The PDF file could not be written:\n%s"), path));
    }
}
