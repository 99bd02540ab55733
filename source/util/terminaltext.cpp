#include "util/terminaltext.h"

bool IsControlForTerminals(wxUint32 code) {
    return code == 0x7f || (code >= 0x80 && code < 0xa0) || (code >= 0x202a && code <= 0x202e) ||
           (code >= 0x2066 && code <= 0x2069);
}

wxString TerminalSafe(const wxString& text) {
    wxString out;
    for (const wxUniChar c : text) {
        const wxUint32 code = c.GetValue();
        if (code < 0x20 || code == 0x7f)
            out << wxString::Format("\\x%02x", code);
        else if (IsControlForTerminals(code))
            out << wxString::Format("\\u%04x", code);
        else
            out << c;
    }
    return out;
}
