#pragma once

#include <memory>
#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/intl.h>

#include "util/exceptiontext.h"
#include "util/programnames.h"
#include "util/rootfolder.h"

class wxFrame;
class wxWindow;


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

// Only on the main thread while an exception is being handled: error box.
void ShowExceptionMessage(const wxString& format, wxWindow* parent);
