#pragma once

class wxDialog;

// Ends a native message box (its own dialog loop, not the toolkit's) as if
// the user had cancelled it; the toolkit then returns wxID_CANCEL.
void CancelNativeDialog(wxDialog* dialog);
