#pragma once

#include <string>
#include <wx/string.h>

class wxWindow;

// Looks for devices whose name starts with the device type name on every
// local network and lets the user pick one. Returns the chosen device's
// address text, or an empty string when none answered or the user
// cancelled. Takes about one second per local address behind a modal
// "Please wait" window whose Cancel ends the search with what has answered;
// throws wruntime_error when the search failed on every adapter it tried.
wxString DiscoverIP(wxWindow* parent, const std::string& deviceTypeName);
