#include "util/platformpaths.h"

#include <windows.h>
#include <wx/filename.h>
#include <wx/msw/registry.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

namespace PlatformPaths {

// $VEMO_CONTROL_ROOT first, as on Linux, so that tests and a portable copy
// need no registry entry; then the value the installer wrote.
wxString ConfiguredRootFolder(const wxString& appName) {
    wxString fromEnv;
    if (wxGetEnv("VEMO_CONTROL_ROOT", &fromEnv) && !fromEnv.empty())
        return fromEnv;
    wxRegKey key(wxRegKey::HKLM, "Software\\vestrak\\" + appName);
    wxString folder;
    if (key.Exists() && key.HasValue("RootDir"))
        key.QueryValue("RootDir", folder);
    return folder;
}

wxString DefaultRootFolder(const wxString& appName) {
    return "C:\\vestrak\\" + appName + "\\";
}

// Opening the folder for adding a file asks the system's access check for
// exactly that right; nothing is written.
bool FolderIsWritable(const wxString& folder) {
    const HANDLE handle = CreateFileW(folder.wc_str(), FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(handle);
    return true;
}

wxString UserSettingsFile(const wxString&) {
    return wxString();
}

wxString ProgramDataFolder() {
    return wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPathWithSep();
}

}  // namespace PlatformPaths
