#include "json.h"

#include "util/terminaltext.h"

wxString JsonString(const wxString& text) {
    wxString out = "\"";
    for (const wxUniChar c : text) {
        const wxUint32 code = c.GetValue();
        if (c == '"' || c == '\\')
            out << '\\' << c;
        else if (code == '\n')
            out << "\\n";
        else if (code < 0x20 || IsControlForTerminals(code))
            out << wxString::Format("\\u%04x", code);
        else
            out << c;
    }
    return out + "\"";
}
