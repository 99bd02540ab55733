#include "util/platformpaths.h"

#include <windows.h>
#include <wx/filename.h>
#include <wx/msw/registry.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include "util/wruntimeerror.h"

namespace PlatformPaths {

namespace {

// A drive letter with its separator (C:\LabData\), or a network share
// (\\server\lab\). Anything else would be read against the current
// drive or folder, wherever the program was started.
bool IsWindowsFolderPath(const wxString& path) {
    if (path.length() >= 3 && wxIsalpha(path[0]) && path[1] == ':' && (path[2] == '\\' || path[2] == '/'))
        return true;
    return path.length() > 2 && path.StartsWith("\\\\");
}

// A Linux path handed on by Wine, say, names no folder of this system: the
// program must not go on with it as if it did.
wxString Checked(const wxString& folder, const wxString& source) {
    if (!IsWindowsFolderPath(folder))
        throw wruntime_error(wxString::Format(_("The root folder \"%s\" named by %s is not a Windows folder path "
                                                "(such as C:\\LabData\\Vemo\\)."),
                                              folder, source));
    return folder;
}

}  // namespace

// $VEMO_CONTROL_ROOT first, as on Linux, so that tests and a portable copy
// need no registry entry; then the value the installer wrote.
wxString ConfiguredRootFolder(const wxString& appName) {
    wxString fromEnv;
    if (wxGetEnv("VEMO_CONTROL_ROOT", &fromEnv) && !fromEnv.empty())
        return Checked(fromEnv, "VEMO_CONTROL_ROOT");
    wxRegKey key(wxRegKey::HKLM, "Software\\vestrak\\" + appName);
    wxString folder;
    if (key.Exists() && key.HasValue("RootDir"))
        key.QueryValue("RootDir", folder);
    return folder.empty() ? folder : Checked(folder, "RootDir");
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
