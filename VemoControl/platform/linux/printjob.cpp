/*
 * Cancels the GTK print operation behind the printer's native print data, if one is running.
 */
#include "platform/printjob.h"

#include <gtk/gtk.h>
#include <wx/gtk/print.h>
#include <wx/print.h>

void CancelPrintJob(wxPrinter& printer) {
    auto* native = wxDynamicCast(printer.GetPrintDialogData().GetPrintData().GetNativeData(), wxGtkPrintNativeData);
    if (native && native->GetPrintJob())
        gtk_print_operation_cancel(native->GetPrintJob());
}
