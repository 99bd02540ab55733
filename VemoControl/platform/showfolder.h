#pragma once

#include <wx/string.h>

// Shows the folder in the system's file manager without waiting for it:
// explorer.exe with the folder in double quotes on Windows, the desktop's
// default application (xdg-open) on Linux. False when none could start.
bool ShowFolder(const wxString& folder);
