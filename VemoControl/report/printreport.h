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

// Shows the print dialog and prints the whole report; true when printed.
// Without valid print data it returns false and says nothing. A report that
// cannot be paginated throws "Not enough room on page to create printout".
bool PrintReport(std::unique_ptr<Report::Document> document, wxWindow* parent);

// The toolkit's preview frame for the report; its print button prints as
// PrintReport does.
void ShowPrintPreview(std::unique_ptr<Report::Document> document, wxWindow* parent);
