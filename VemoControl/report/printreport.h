#pragma once

#include <memory>
#include <wx/print.h>
#include <wx/string.h>

#include "report/document.h"

class wxWindow;

// Printing, previewing and saving a report with the shared print setting and
// page setup (pagesetup.h).

// What the user is told when printing did not happen.
struct PrintFailureMessage {
    wxString text;  // translated
    long style;     // wxICON_ERROR for a printer error, wxICON_INFORMATION when cancelled
};
PrintFailureMessage PrintFailureMessageFor(wxPrinterError error);

// Lays the report out on the paper and margins of the shared print setting
// and page setup; throws "Not enough room on page to create printout" when a
// section does not fit on a page. The report commands ask this before any
// print dialog, preview or file dialog opens.
void CheckReportFits(const Report::Document& document);

// Shows the print dialog and prints the whole report; true when printed.
// Without valid print data it returns false and says nothing. A report that
// does not fit on its page throws "Not enough room on page to create
// printout" before the print dialog opens, or, when it no longer fits on the
// paper chosen in the print dialog, after its print job ended unprinted.
bool PrintReport(std::unique_ptr<Report::Document> document, wxWindow* parent);

// The toolkit's preview frame for the report; its print button prints as
// PrintReport does. A report that does not fit throws as CheckReportFits.
void ShowPrintPreview(std::unique_ptr<Report::Document> document, wxWindow* parent);
