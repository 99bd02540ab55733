#pragma once

#include <functional>
#include <memory>
#include <wx/string.h>

class wxHelpControllerBase;
class wxWindow;

// The program's help file. On Windows the system's HTML help viewer shows it
// (wxCHMHelpController, platform/windows/helpcontroller.cpp); on Linux the
// toolkit's HTML help window, reading the compiled file through ChmFSHandler
// (platform/linux/helpcontroller.cpp). The book is opened when help is first
// asked for, so a missing file shows up then and not at start-up.
class HelpController {
public:
    HelpController(wxWindow* parent, const wxString& chmPath);
    ~HelpController();

    // False when the file cannot be read or has no such page.
    bool DisplayContents();
    bool DisplayPage(const wxString& page);
    const wxString& FilePath() const { return chmPath_; }
    // The help window, once help was shown; none where the system's viewer
    // shows it.
    wxWindow* Window();

private:
    bool LoadBook();

    std::unique_ptr<wxHelpControllerBase> controller_;
    wxString chmPath_;
    bool loaded_ = false;
};

// The program-wide controller: made by the main window's constructor, which
// replaces any earlier one, and deleted by its destructor.
void CreateHelpController(wxWindow* parent, const wxString& chmPath);
void DeleteHelpController();
HelpController* GetHelpController();

// Empty topic: the contents page; else the page topic + ".html". When that
// fails the user is told "Sorry, online help is not available." in a box
// owned by the parent (the top window when none is given).
void ShowHelp(const wxString& topic, wxWindow* parent);

// The help file for a language such as "de_DE": VemoControlHelp_de.chm in the
// folder when it exists, else VemoControlHelp.chm (English).
wxString HelpFilePath(const wxString& folder, const wxString& canonicalLanguage,
                      const std::function<bool(const wxString&)>& exists);
