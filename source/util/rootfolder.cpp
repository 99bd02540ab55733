/*
 * Resolves the program's root folder, the configured one first and else the default, with a
 * trailing separator, and refuses it with a reinstall message when it is missing or not writable.
 * The config file and log folder sit in subfolders made on demand, and each call resolves and
 * checks the root folder again.
 */
#include "util/rootfolder.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/translation.h>

#include "programversion.h"
#include "util/platformpaths.h"
#include "util/programnames.h"
#include "util/wruntimeerror.h"

const wchar_t* const kVendorName = L"Brelta-vestrak";
const wchar_t* const kAppName = L"Vemo Control";
const wchar_t* const kProgramVersion = VEMO_VERSION_TEXT;
const int kProgramBuild = VEMO_BUILD_NUMBER;

namespace {

[[noreturn]] void ThrowRootFolderError(const wxString& reason) {
    throw wruntime_error(reason + "\n\n" + _("Please reinstall the application!"));
}

// A subfolder of the root folder, made when missing (a fresh installation
// has neither Config nor Logs yet).
wxString RootSubfolder(const wxString& name) {
    const wxString folder = GetRootFolder(kAppName) + name;
    if (!wxFileName::DirExists(folder)) {
        // A failed Mkdir stays silent, and the path is returned even when creation failed.
        wxLogNull noToolkitMessages;
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT);
    }
    return folder;
}

}  // namespace

wxString GetRootFolder(const wxString& appName) {
    // Keeps toolkit log messages from the folder checks out of sight; errors leave only as the
    // thrown wruntime_error.
    wxLogNull noToolkitMessages;
    wxString folder = PlatformPaths::ConfiguredRootFolder(appName);
    if (folder.empty())
        folder = PlatformPaths::DefaultRootFolder(appName);
    if (!folder.EndsWith(wxFILE_SEP_PATH))
        folder += wxFILE_SEP_PATH;
    if (!wxFileName::DirExists(folder))
        ThrowRootFolderError(_("Root folder does not exist."));
    if (!PlatformPaths::FolderIsWritable(folder))
        ThrowRootFolderError(_("Root folder is not writeable."));
    return folder;
}

wxString GetConfigFilePath() {
    // The subfolder comes back without a separator, so one is added before the file name.
    return RootSubfolder("Config") + wxFILE_SEP_PATH + "VemoControl.ini";
}

std::unique_ptr<wxFileConfig> OpenConfigFile(const wxString& path) {
    // The system-wide file is not consulted; only the settings file itself counts.
    return std::make_unique<wxFileConfig>(wxString(), wxString(), path, wxString(), wxCONFIG_USE_LOCAL_FILE,
                                          wxConvAuto());
}

wxString GetLogFolder() {
    return RootSubfolder("Logs") + wxFILE_SEP_PATH;
}
