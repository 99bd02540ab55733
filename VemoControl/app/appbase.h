#pragma once

#include <memory>
#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/intl.h>

class wxFrame;
class wxWindow;

// Program names: the identity of the user settings store and the error box caption.
extern const wchar_t* const kVendorName;  // "Brelta-vestrak"
extern const wchar_t* const kAppName;     // "Vemo Control"

// The program's own base of the application object: the start-up sequence,
// the language and the exception hooks. The derived class creates the main window.
class AppBase : public wxApp {
public:
    AppBase() = default;
    ~AppBase() override;

    bool OnInit() override;
    void OnUnhandledException() override;
    bool OnExceptionInMainLoop() override;
    virtual wxFrame* CreateMainFrame() = 0;

    // Builds the locale for the code (empty: the system language) and loads the
    // catalogue "VemoControl"; falls back to English when it cannot be loaded.
    void SetLanguage(const wxString& code);

private:
    std::unique_ptr<wxLocale> locale_;
};

// Root folder of the installation, with a trailing separator; throws
// wruntime_error with a text for the user when it is missing or not writeable.
wxString GetRootFolder(const wxString& appName);
// <root>/Config/VemoControl.ini; creates the Config folder when it is missing.
wxString GetConfigFilePath();
// The settings file at path, written back when the object is destroyed.
std::unique_ptr<wxFileConfig> OpenConfigFile(const wxString& path);

// Only while an exception is being handled: format with the exception's text.
wxString CurrentExceptionText(const wxString& format);
// Only on the main thread while an exception is being handled: error box.
void ShowExceptionMessage(const wxString& format, wxWindow* parent);
