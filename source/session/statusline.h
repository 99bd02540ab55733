#pragma once

#include <wx/string.h>

// The device status bits (Vemo::StatusBit) as the main window reports them,
// with the rule for the "Init Device!" button; the command-line tool shows the
// same line.
namespace StatusLine {

// What happens to the "Init Device!" button when the line is rebuilt.
enum class InitButton { Hide, Show, Keep };

struct Line {
    wxString text;
    bool ok = true;  // dark green when true, red otherwise
    InitButton initButton = InitButton::Keep;
};

// The status line for a status word: "Device status: OK" for 0, otherwise the
// texts of the set bits in a fixed order joined by ", ". Bits without a text
// add nothing, so the line may be empty.
Line Build(int flags);

// The set bits' fixed names for files and scripts ("detector_error"), never
// translated, in the line's order and joined by the separator.
wxString FlagNames(int flags, const wxString& separator);

}  // namespace StatusLine
