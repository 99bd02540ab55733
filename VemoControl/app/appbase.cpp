#include "app/appbase.h"

#include <exception>
#include <unistd.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/socket.h>
#include <wx/thread.h>
#include <wx/translation.h>

#include "app/language.h"
#include "util/platformpaths.h"
#include "util/runningmark.h"
#include "util/usersettings.h"
#include "util/wruntimeerror.h"

namespace {

// The store vemoctl reads too. On Linux it lives in one file below
// $XDG_CONFIG_HOME; wxFileConfig does not create a missing folder, and
// every write would then fail. Where the platform names no file (Windows)
// the registry key is created on first use.
void InstallUserSettingsStore() {
    const wxString path = PlatformPaths::UserSettingsFile(kAppName);
    if (!path.empty()) {
        const wxFileName file(path);
        if (!file.DirExists())
            wxFileName::Mkdir(file.GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    }
    delete wxConfigBase::Set(OpenUserSettingsStore().release());
}

}  // namespace

void ShowExceptionMessage(const wxString& format, wxWindow* parent) {
    wxMessageBox(CurrentExceptionText(format), kAppName, wxOK | wxICON_ERROR, parent);
}

AppBase::~AppBase() = default;

bool AppBase::OnInit() {
    MarkRunningCopy();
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
    // GTK reads the PNG itself; the toolkit's Windows port needs the handler.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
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
