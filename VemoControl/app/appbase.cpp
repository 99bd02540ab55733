#include "app/appbase.h"

#include <exception>
#include <unistd.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/iconbndl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/socket.h>
#include <wx/thread.h>
#include <wx/translation.h>

#include "app/language.h"
#include "app/platformpaths.h"
#include "util/wruntimeerror.h"

const wchar_t* const kVendorName = L"Brelta-vestrak";
const wchar_t* const kAppName = L"Vemo Control";

namespace {

[[noreturn]] void ThrowRootFolderError(const wxString& reason) {
    throw wruntime_error(reason + "\n\n" + _("Please reinstall the application!"));
}

// The per-user store lives in one file below $XDG_CONFIG_HOME; wxFileConfig
// does not create a missing folder, and every write would then fail.
void InstallUserSettingsStore() {
    const wxString path = PlatformPaths::UserSettingsFile(kAppName);
    const wxFileName file(path);
    if (!file.DirExists())
        wxFileName::Mkdir(file.GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    delete wxConfigBase::Set(new wxFileConfig(kAppName, kVendorName, path, wxString(), wxCONFIG_USE_LOCAL_FILE));
}

}  // namespace

wxString GetRootFolder(const wxString& appName) {
    wxLogNull noToolkitMessages;
    wxString folder = PlatformPaths::ConfiguredRootFolder(appName);
    if (folder.empty())
        folder = PlatformPaths::DefaultRootFolder(appName);
    if (!folder.EndsWith("/"))
        folder += "/";
    if (!wxFileName::DirExists(folder))
        ThrowRootFolderError(_("Root folder does not exist."));
    if (access(folder.fn_str(), W_OK) != 0)
        ThrowRootFolderError(_("Root folder is not writeable."));
    return folder;
}

wxString GetConfigFilePath() {
    const wxString folder = GetRootFolder(kAppName) + "Config";
    if (!wxFileName::DirExists(folder)) {
        wxLogNull noToolkitMessages;
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT);
    }
    return folder + "/VemoControl.ini";
}

std::unique_ptr<wxFileConfig> OpenConfigFile(const wxString& path) {
    // The system-wide file is not consulted; only the settings file itself counts.
    return std::make_unique<wxFileConfig>(wxString(), wxString(), path, wxString(), wxCONFIG_USE_LOCAL_FILE,
                                          wxConvAuto());
}

wxString CurrentExceptionText(const wxString& format) {
    try {
        throw;
    } catch (const std::exception& e) {
        return wxString::Format(format, wruntime_error::FromWhat(e));
    } catch (...) {
        return wxString::Format(format, _("Unknown C++ exception"));
    }
}

void ShowExceptionMessage(const wxString& format, wxWindow* parent) {
    wxMessageBox(CurrentExceptionText(format), kAppName, wxOK | wxICON_ERROR, parent);
}

AppBase::~AppBase() = default;

bool AppBase::OnInit() {
    SetVendorName(kVendorName);
    SetAppName(kAppName);
    InstallUserSettingsStore();
    try {
        GetRootFolder(kAppName);
    } catch (...) {
        ShowExceptionMessage("%s", nullptr);
        return false;
    }
    if (!wxApp::OnInit())
        return false;
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(PlatformPaths::ProgramDataFolder() + "locale");
    wxString language;
    wxConfigBase::Get()->Read("LastUsed/Language", &language);
    SetLanguage(language);
    wxFrame* frame = CreateMainFrame();
    if (!frame)
        return false;
    const wxString icon = PlatformPaths::ProgramDataFolder() + "app_icon.png";
    if (wxFileName::FileExists(icon))
        frame->SetIcon(wxIcon(icon, wxBITMAP_TYPE_PNG));
    SetTopWindow(frame);
    frame->Show();
    return true;
}

void AppBase::SetLanguage(const wxString& code) {
    locale_.reset();
    bool loaded = false;
    locale_ = MakeLocale(code, &loaded);
    if (loaded && code.empty())
        wxConfigBase::Get()->Write("LastUsed/Language", locale_->GetCanonicalName());
}

void AppBase::OnUnhandledException() {
    if (!wxThread::IsMain())
        return;
    ShowExceptionMessage("%s", GetTopWindow());
}

bool AppBase::OnExceptionInMainLoop() {
    ShowExceptionMessage("%s", GetTopWindow());
    return true;
}
