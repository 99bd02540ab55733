#include "platform/nativedialog.h"

#include <gtk/gtk.h>
#include <wx/dialog.h>

// GTK's own dialog loop ends only with a response; the toolkit reads
// "cancel" from it as wxID_CANCEL.
void CancelNativeDialog(wxDialog* dialog) {
    GtkWidget* widget = static_cast<GtkWidget*>(dialog->GetHandle());
    if (widget && GTK_IS_DIALOG(widget))
        gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
}
