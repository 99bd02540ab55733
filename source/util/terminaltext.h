#pragma once

#include <wx/string.h>

// Text from outside (a device's name on the network, say) printed to a
// terminal must not act on it: control characters make escape sequences
// that can move the cursor, rewrite what was printed or set the window's
// title, and direction overrides reorder what is shown.

// DEL, the C1 controls and the bidirectional overrides and isolates; the C0
// controls (below 0x20) are not counted here.
bool IsControlForTerminals(wxUint32 code);

// The text with every control character (C0 included) shown as \xHH or
// \uHHHH instead, all else as it is.
wxString TerminalSafe(const wxString& text);
