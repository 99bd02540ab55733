#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <vector>
#include <wx/cmndata.h>
#include <wx/print.h>

#include "report/document.h"
#include "report/layout.h"

namespace Report {

// A report document on the toolkit's printing framework: paginated at the
// printer's resolution when printing is prepared, each page drawn with the
// page head. The document and the page setup are borrowed.
class Printout : public wxPrintout {
public:
    Printout(const wxString& title, const wxPageSetupDialogData& pageSetup);
    ~Printout() override;

    // Pagination runs inside the toolkit's (and GTK's) printing loop, where
    // an exception must not pass: a failure ends the document there, calls
    // the failure action (which ends the print job) and RethrowFailure gives
    // it to whoever started printing.
    void OnPreparePrinting() override;
    bool HasPage(int page) override;
    bool OnPrintPage(int page) override;
    // At least one page: the toolkit asserts on a document of none, also
    // after a failed layout whose job the failure action has ended.
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
    bool OnBeginDocument(int startPage, int endPage) override;

    void SetFailureAction(std::function<void()> action) { failureAction_ = std::move(action); }
    void RethrowFailure() const;
    std::size_t PageCount() const { return pageStarts_.size(); }
    const Document* GetDocument() const { return document_; }

protected:
    void SetDocument(const Document* document) { document_ = document; }

private:
    PageFrame Frame();
    // In a preview the device is the screen: draw in printer pixels scaled to it.
    void ScaleForPreview();

    const Document* document_ = nullptr;
    std::vector<PageStart> pageStarts_;
    const wxPageSetupDialogData& pageSetup_;
    std::exception_ptr failure_;
    std::function<void()> failureAction_;
};

}  // namespace Report

// The printout of the program's reports: it keeps its document alive (a
// preview and its printout for printing share one).
class ServicePrintout : public Report::Printout {
public:
    ServicePrintout(const wxString& title, const wxPageSetupDialogData& pageSetup,
                    std::shared_ptr<const Report::Document> document);
    ~ServicePrintout() override;

private:
    std::shared_ptr<const Report::Document> owned_;
};
