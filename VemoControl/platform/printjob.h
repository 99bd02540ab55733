#pragma once

class wxPrinter;

// Ends the printer's job that is under way, before it makes a page: the
// report no longer fits the paper the user chose in the print dialog.
// GTK's print operation must be cancelled, or it goes on to an empty page
// and a toolkit assertion; on Windows the printout's refusal to begin its
// document is enough.
void CancelPrintJob(wxPrinter& printer);
