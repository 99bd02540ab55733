/*
 * Gives the Linux places for the program's data, settings and shipped files, following the XDG
 * base-directory variables and their usual fallbacks. Through EnvOr, a variable that is unset
 * behaves the same as one that is empty. The root folder can be forced by VEMO_CONTROL_ROOT or by
 * a machine-wide conf file under the first XDG config folder; when neither gives one, the result
 * is empty.
 */
#include "util/platformpaths.h"

#include <cstdlib>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/fileconf.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

namespace PlatformPaths {

namespace {
wxString EnvOr(const char* name, const wxString& fallback) {
    const char* value = std::getenv(name);
    return value && *value ? wxString::FromUTF8(value) : fallback;
}

wxString Home() {
    return EnvOr("HOME", wxGetHomeDir());
}

wxString FirstConfigDir() {
    const wxString dirs = EnvOr("XDG_CONFIG_DIRS", "/etc/xdg");
    // Only the first entry of the colon-separated list is looked at; ":/x" has an empty first
    // entry and falls back to /etc/xdg.
    const wxString first = dirs.BeforeFirst(':');
    return first.empty() ? wxString("/etc/xdg") : first;
}
}  // namespace

wxString ConfiguredRootFolder(const wxString& appName) {
    const wxString fromEnv = EnvOr("VEMO_CONTROL_ROOT", wxString());
    if (!fromEnv.empty())
        return fromEnv;
    const wxString machineFile = FirstConfigDir() + "/vestrak/" + appName + ".conf";
    if (!wxFileName::FileExists(machineFile))
        return wxString();
    wxFileInputStream in(machineFile);
    if (!in.IsOk())
        return wxString();
    wxFileConfig config(in);
    // A file that cannot be read, or one without a RootDir entry, gives the empty string, the same
    // as having no file.
    return config.Read("RootDir", wxString());
}

wxString DefaultRootFolder(const wxString& appName) {
    return EnvOr("XDG_DATA_HOME", Home() + "/.local/share") + "/vestrak/" + appName + "/";
}

bool FolderIsWritable(const wxString& folder) {
    return access(folder.fn_str(), W_OK) == 0;
}

wxString UserSettingsFile(const wxString& appName) {
    return EnvOr("XDG_CONFIG_HOME", Home() + "/.config") + "/" + appName + ".conf";
}

wxString ProgramDataFolder() {
    const wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
    const wxString exeDir = exe.GetPathWithSep();
    // A locale folder or languages.xml beside the executable means the data lives there; otherwise
    // ../share/vemo-control/ is used, so /usr/bin/ gives /usr/share/vemo-control/.
    if (wxFileName::DirExists(exeDir + "locale") || wxFileName::FileExists(exeDir + "languages.xml"))
        return exeDir;
    wxFileName installed(exeDir + "../share/vemo-control/");
    installed.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return installed.GetPathWithSep();
}

}  // namespace PlatformPaths
