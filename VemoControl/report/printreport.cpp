#include "report/printreport.h"

#include <wx/msgdlg.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/toplevel.h>

#include "app/appbase.h"
#include "platform/printjob.h"
#include "report/pagesetup.h"
#include "report/pdfwriter.h"
#include "report/printout.h"

namespace {

wxString CaptionOf(wxWindow* parent) {
    wxWindow* top = parent ? wxGetTopLevelParent(parent) : nullptr;
    auto* frame = dynamic_cast<wxTopLevelWindow*>(top);
    return frame ? frame->GetTitle() : wxString();
}

wxPrintDialogData WholeReportDialogData() {
    wxPrintDialogData data(PageSetup::PrintData());
    data.SetMinPage(1);
    data.SetMaxPage(1);
    data.EnablePageNumbers(false);
    data.EnableSelection(false);
    return data;
}

// The report laid out for a printer whose paper the user chose in the print
// dialog may no longer fit; its print job then ends before a page is made.
void EndPrintJobOnFailure(Report::Printout& printout, wxPrinter& printer) {
    printout.SetFailureAction([&printer] { CancelPrintJob(printer); });
}

// Prints with the prompt and keeps what the user chose for the next time.
bool PrintWithPrompt(Report::Printout& printout, wxWindow* parent, bool prompt) {
    wxPrintDialogData dialogData = WholeReportDialogData();
    wxPrinter printer(&dialogData);
    EndPrintJobOnFailure(printout, printer);
    const bool printed = printer.Print(parent, &printout, prompt);
    printout.SetFailureAction(nullptr);
    if (printed) {
        PageSetup::PrintData() = printer.GetPrintDialogData().GetPrintData();
        PageSetup::NormalisePaper(PageSetup::PrintData());
        return true;
    }
    printout.RethrowFailure();
    const PrintFailureMessage message = PrintFailureMessageFor(wxPrinter::GetLastError());
    wxMessageBox(message.text, CaptionOf(parent), wxOK | message.style, parent);
    return false;
}

// A report laid out without being owned, to see whether it fits.
class BorrowedPrintout : public Report::Printout {
public:
    explicit BorrowedPrintout(const Report::Document& document)
        : Report::Printout(document.Title(), PageSetup::PageSetupData()) {
        SetDocument(&document);
    }
};

// The preview's print button prints as the print command does.
class ReportPreview : public wxPrintPreview {
public:
    ReportPreview(Report::Printout* preview, Report::Printout* printing, wxPrintDialogData* data, wxWindow* parent)
        : wxPrintPreview(preview, printing, data), printing_(printing), parent_(parent) {}

    // Called from the preview frame's button, with GTK's own code below it
    // on the stack, where no exception may pass: the reason is told here.
    bool Print(bool interactive) override {
        try {
            return PrintWithPrompt(*printing_, parent_, interactive);
        } catch (...) {
            ShowExceptionMessage("%s", GetFrame());
            return false;
        }
    }

private:
    Report::Printout* printing_;  // owned by the base
    wxWindow* parent_;
};

}  // namespace

PrintFailureMessage PrintFailureMessageFor(wxPrinterError error) {
    if (error == wxPRINTER_ERROR)
        return {_("There was a problem printing.\nPerhaps your current printer is not set correctly?"), wxICON_ERROR};
    return {_("You canceled printing"), wxICON_INFORMATION};
}

void CheckReportFits(const Report::Document& document) {
    BorrowedPrintout printout(document);
    CheckReportLayout(printout, PaperSizeMm(PageSetup::PrintData()));
}

bool PrintReport(std::unique_ptr<Report::Document> document, wxWindow* parent) {
    if (!PageSetup::PrintData().IsOk())
        return false;
    CheckReportFits(*document);
    const wxString title = document->Title();
    ServicePrintout printout(title, PageSetup::PageSetupData(), std::move(document));
    return PrintWithPrompt(printout, parent, true);
}

void ShowPrintPreview(std::unique_ptr<Report::Document> document, wxWindow* parent) {
    CheckReportFits(*document);
    const std::shared_ptr<const Report::Document> shared(std::move(document));
    const wxString title = shared->Title();
    wxPrintDialogData dialogData = WholeReportDialogData();
    auto* preview = new ReportPreview(new ServicePrintout(title, PageSetup::PageSetupData(), shared),
                                      new ServicePrintout(title, PageSetup::PageSetupData(), shared), &dialogData,
                                      parent);
    if (!preview->IsOk()) {
        delete preview;
        const PrintFailureMessage message = PrintFailureMessageFor(wxPRINTER_ERROR);
        wxMessageBox(message.text, CaptionOf(parent), wxOK | message.style, parent);
        return;
    }
    auto* frame = new wxPreviewFrame(preview, parent, title, wxDefaultPosition, wxSize(800, 900));
    frame->Centre();
    frame->Initialize();
    frame->Show();
}
