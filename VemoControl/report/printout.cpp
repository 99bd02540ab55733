/*
 * Adapts a report document to the toolkit's printing framework. OnPreparePrinting paginates once a
 * DC is set and stores the page starts that HasPage, GetPageInfo and OnPrintPage read. An
 * exception during layout is stored instead of thrown and the failure action runs; OnBeginDocument
 * then refuses, so no page is made. Frame turns the paper rectangle and the millimetre margins
 * into the printable area at the printer's resolution.
 */
#include "report/printout.h"

#include <algorithm>

#include "report/dccanvas.h"
#include "report/fontfamily.h"

namespace Report {

Printout::Printout(const wxString& title, const wxPageSetupDialogData& pageSetup)
    : wxPrintout(title), pageSetup_(pageSetup) {}

Printout::~Printout() = default;

PageFrame Printout::Frame() {
    int ppiX = 0, ppiY = 0;
    GetPPIPrinter(&ppiX, &ppiY);
    const wxRect paper = GetPaperRectPixels();
    const wxPoint topLeft = pageSetup_.GetMarginTopLeft();
    const wxPoint bottomRight = pageSetup_.GetMarginBottomRight();
    return PrintableArea(PaperRect{paper.x, paper.y, paper.width, paper.height},
                         MarginsMm{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y}, ppiX, ppiY);
}

// For example, a 4961-pixel-wide page on an 800-pixel-wide screen DC gets an x scale of about
// 0.16.
void Printout::ScaleForPreview() {
    if (!IsPreview())
        return;
    int pageWidth = 0, pageHeight = 0, deviceWidth = 0, deviceHeight = 0;
    GetPageSizePixels(&pageWidth, &pageHeight);
    GetDC()->GetSize(&deviceWidth, &deviceHeight);
    if (pageWidth > 0 && pageHeight > 0)
        GetDC()->SetUserScale(static_cast<double>(deviceWidth) / pageWidth,
                              static_cast<double>(deviceHeight) / pageHeight);
}

void Printout::OnPreparePrinting() {
    // Clearing first means a repeated preparation never keeps old pages or an old failure. Without
    // a document or DC there are no pages.
    pageStarts_.clear();
    failure_ = nullptr;
    if (!document_ || !GetDC())
        return;
    try {
        ScaleForPreview();
        DcCanvas canvas(*GetDC(), CompanyLogo(), ReportFontFamily());
        document_->Paginate(canvas, Frame(), pageStarts_);
    } catch (...) {
        // Clearing the pages makes HasPage reject every page and PageCount return zero.
        pageStarts_.clear();
        failure_ = std::current_exception();
        if (failureAction_)
            failureAction_();
    }
}

bool Printout::OnBeginDocument(int startPage, int endPage) {
    if (failure_)
        return false;
    return wxPrintout::OnBeginDocument(startPage, endPage);
}

void Printout::RethrowFailure() const {
    if (failure_)
        std::rethrow_exception(failure_);
}

bool Printout::HasPage(int page) {
    return page >= 1 && static_cast<std::size_t>(page) <= pageStarts_.size();
}

bool Printout::OnPrintPage(int page) {
    if (!document_ || !HasPage(page) || !GetDC())
        return false;
    ScaleForPreview();
    DcCanvas canvas(*GetDC(), CompanyLogo(), ReportFontFamily());
    // The framework counts pages from 1, while the document indexes them from 0.
    document_->DrawPage(canvas, Frame(), static_cast<std::size_t>(page - 1), pageStarts_);
    return true;
}

void Printout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
    const int count = std::max(1, static_cast<int>(pageStarts_.size()));
    if (minPage)
        *minPage = 1;
    if (maxPage)
        *maxPage = count;
    if (pageFrom)
        *pageFrom = 1;
    if (pageTo)
        *pageTo = count;
}

}  // namespace Report

ServicePrintout::ServicePrintout(const wxString& title, const wxPageSetupDialogData& pageSetup,
                                 std::shared_ptr<const Report::Document> document)
    : Report::Printout(title, pageSetup), owned_(std::move(document)) {
    // The shared pointer keeps the document alive as long as this printout; the base only borrows
    // the raw pointer.
    SetDocument(owned_.get());
}

ServicePrintout::~ServicePrintout() = default;
