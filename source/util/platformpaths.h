#pragma once

#include <wx/string.h>

// Where the installation and the user keep things. Each answers one
// question; nothing else in the program knows where these things live.
// platform/windows/platformpaths.cpp reads the registry as the installer
// wrote it; platform/linux/platformpaths.cpp has the Linux stand-ins.
namespace PlatformPaths {

// The configured root folder as stored (may lack the trailing separator),
// or empty when nothing is configured. Windows: $VEMO_CONTROL_ROOT, then the
// value "RootDir" of HKEY_LOCAL_MACHINE\Software\vestrak\<appName>; either
// must be a drive or network path, else wruntime_error says so. Linux:
// $VEMO_CONTROL_ROOT, then the key RootDir of
// <first $XDG_CONFIG_DIRS>/vestrak/<appName>.conf.
wxString ConfiguredRootFolder(const wxString& appName);
// Used when nothing is configured. Windows: C:\vestrak\<appName>\.
// Linux: $XDG_DATA_HOME/vestrak/<appName>/.
wxString DefaultRootFolder(const wxString& appName);
// Whether the current user may create files in the folder: the system's
// access check, not a trial write.
bool FolderIsWritable(const wxString& folder);
// The per-user settings file on Linux: $XDG_CONFIG_HOME/<appName>.conf.
// Empty on Windows, where the user settings live in the registry.
wxString UserSettingsFile(const wxString& appName);
// Folder of catalogues, languages.xml, help and icons, with trailing
// separator: the executable's folder on Windows and in a Linux build tree,
// <prefix>/share/vemo-control/ installed on Linux.
wxString ProgramDataFolder();

}  // namespace PlatformPaths
