/*
 * Holds the single program-wide HelpController in g_help, which the create, delete and get
 * functions manage. ShowHelp sends a topic to that controller and falls back to a message box when
 * there is no controller or it cannot display the page. HelpFilePath picks a language-specific
 * help file when one exists.
 */
#include "help/showhelp.h"

#include <wx/app.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/translation.h>

#include "util/programnames.h"

namespace {
std::unique_ptr<HelpController> g_help;
}

void CreateHelpController(wxWindow* parent, const wxString& chmPath) {
    // The reset comes first, so the old controller is destroyed before the new one is built and
    // the two never coexist.
    g_help.reset();
    g_help = std::make_unique<HelpController>(parent, chmPath);
}

void DeleteHelpController() {
    g_help.reset();
}

HelpController* GetHelpController() {
    return g_help.get();
}

void ShowHelp(const wxString& topic, wxWindow* parent) {
    bool shown = false;
    if (g_help)
        shown = topic.empty() ? g_help->DisplayContents() : g_help->DisplayPage(topic + ".html");
    if (shown)
        return;
    if (!parent)
        parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    wxMessageBox(_("Sorry, online help is not available."), kAppName, wxOK | wxICON_EXCLAMATION, parent);
}

wxString HelpFilePath(const wxString& folder, const wxString& canonicalLanguage,
                      const std::function<bool(const wxString&)>& exists) {
    // "de_DE" gives "de". An empty name or "en" goes straight to the English file. The folder must
    // already end with a separator, because the names are appended directly.
    const wxString language = canonicalLanguage.BeforeFirst('_');
    if (!language.empty() && language != "en") {
        const wxString translated = folder + "VemoControlHelp_" + language + ".chm";
        if (exists(translated))
            return translated;
    }
    return folder + "VemoControlHelp.chm";
}
