#include "platform/printjob.h"

// The toolkit's Windows printer starts the document only when the printout
// agrees to begin it, and the printout refuses after a failed layout: no
// page is made, and there is no job to cancel.
void CancelPrintJob(wxPrinter&) {}
