#pragma once

#include <string>
#include <wx/string.h>

class wxWindow;

// Looks for devices whose name starts with the device type name on every
// local network and lets the user pick one. Returns the chosen device's
// address text, or an empty string when none answered or the user
// cancelled. Blocks about one second per local address behind the busy
// cursor; throws wruntime_error when a socket fails.
wxString DiscoverIP(wxWindow* parent, const std::string& deviceTypeName);
