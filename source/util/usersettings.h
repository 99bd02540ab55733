#pragma once

#include <memory>
#include <wx/config.h>

// The per-user settings store of the program's window (language, window
// geometry, page setup, calibration defaults, ...), for the window and for
// vemoctl alike. Linux: the file PlatformPaths::UserSettingsFile names;
// Windows: the registry key HKEY_CURRENT_USER\Software\<vendor>\<app name>.
std::unique_ptr<wxConfigBase> OpenUserSettingsStore();
