#pragma once

#include <wx/string.h>

// Linux stand-ins for the Windows registry and program folder. Each answers
// one question; nothing else in the program knows where these things live.
namespace PlatformPaths {

// The configured root folder as stored (may lack the trailing separator),
// or empty when nothing is configured: $VEMO_CONTROL_ROOT, then the key
// RootDir of <first $XDG_CONFIG_DIRS>/vestrak/<appName>.conf.
wxString ConfiguredRootFolder(const wxString& appName);
// Used when nothing is configured: $XDG_DATA_HOME/vestrak/<appName>/.
wxString DefaultRootFolder(const wxString& appName);
// The per-user settings file: $XDG_CONFIG_HOME/<appName>.conf.
wxString UserSettingsFile(const wxString& appName);
// Folder of catalogues, languages.xml, help and icons, with trailing "/":
// the executable's folder in a build tree, <prefix>/share/vemo-control/ installed.
wxString ProgramDataFolder();

}  // namespace PlatformPaths
