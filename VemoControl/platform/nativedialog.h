#pragma once

class wxDialog;

// Ends a native message box (its own dialog loop, not the toolkit's) as if
// the user had cancelled it; the toolkit then returns wxID_CANCEL. A
// Windows Yes/No box, which cannot be cancelled, is answered No (wxID_NO).
void CancelNativeDialog(wxDialog* dialog);
