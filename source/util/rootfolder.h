#pragma once

#include <memory>
#include <wx/fileconf.h>
#include <wx/string.h>

// Where the installation keeps its settings file and logs. A program without
// windows finds them exactly as the desktop program does.

// Root folder of the installation, with a trailing separator; throws
// wruntime_error with a text for the user when it is missing or not writeable.
wxString GetRootFolder(const wxString& appName);
// <root>/Config/VemoControl.ini; creates the Config folder when it is missing.
wxString GetConfigFilePath();
// The settings file at path, written back when the object is destroyed.
std::unique_ptr<wxFileConfig> OpenConfigFile(const wxString& path);
// <root>/Logs/ with trailing separator; created when missing.
wxString GetLogFolder();
