#pragma once

#include <vector>
#include <wx/string.h>

// Access keys of menu labels: the letter after "&" that opens an item from
// the keyboard. Two items of one menu marking the same key cannot both be
// reached that way, in any language.

// The key a label marks, in lower case; 0 when it marks none. "&&" is an
// ampersand shown as such, and a shortcut after a tab ("\tCtrl+P") is no
// part of the label.
wxUniChar AccessKey(const wxString& label);

struct AccessKeyClash {
    wxUniChar key;
    wxString first;
    wxString second;
};

// Every pair of labels of one menu that mark the same key, in their order.
std::vector<AccessKeyClash> FindAccessKeyClashes(const std::vector<wxString>& labels);
