/*
 * Builds the about box in its constructor. A top row holds the icon, a centred column with the
 * name, notice and version, and an empty space as wide as the icon. Below come the optional
 * information text and an OK button, and the dialog is then sized to its contents and centred on
 * the screen.
 */
#include "dialogs/aboutdlg.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/translation.h>

#include "util/platformpaths.h"
#include "util/programnames.h"

namespace {

constexpr int kIconWidth = 64;

// Loads app_icon.png from the program data folder, scaled to 64 by 64. A missing or unreadable
// file gives a blank bitmap of the same size, so the layout stays the same.
wxBitmap AppIcon() {
    const wxString path = PlatformPaths::ProgramDataFolder() + "app_icon.png";
    // The PNG handler is added only when absent, since the application's start-up may already have
    // registered it.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    if (!wxFileName::FileExists(path) || !image.LoadFile(path, wxBITMAP_TYPE_PNG))
        return wxBitmap(kIconWidth, kIconWidth);
    return wxBitmap(image.Rescale(kIconWidth, kIconWidth, wxIMAGE_QUALITY_HIGH));
}

wxStaticText* CentredText(wxWindow* parent, const wxString& text, const wxString& name) {
    return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                            wxALIGN_CENTRE_HORIZONTAL, name);
}

}  // namespace

wxString AboutVersionLine() {
    return _("Version") + " " + kProgramVersion + wxString::Format(_(" Build %d"), kProgramBuild);
}

// Create runs after default construction, so the ExceptionGuard base is built first; the 436 by
// 184 size gives way to Fit below.
AboutDlg::AboutDlg(wxWindow* parent, const wxString& info) {
    Create(parent, wxID_ANY, wxString::Format(_("About %s"), _("Vemo Control")), wxDefaultPosition,
           wxSize(436, 184));
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    auto* head = new wxBoxSizer(wxHORIZONTAL);
    head->Add(new wxStaticBitmap(this, wxID_ANY, AppIcon()), 0, wxALIGN_CENTRE_VERTICAL | wxALL, 10);
    auto* lines = new wxBoxSizer(wxVERTICAL);
    lines->Add(CentredText(this, _("Vemo Control"), "aboutName"), 0, wxEXPAND | wxALL, 3);
    lines->Add(CentredText(this, _("Operating and configuration program for Vemo detector units"), "aboutNotice"), 0,
               wxEXPAND | wxALL, 3);
    lines->Add(CentredText(this, AboutVersionLine(), "aboutVersion"), 0, wxEXPAND | wxALL, 3);
    head->Add(lines, 1, wxLEFT | wxRIGHT | wxTOP, 5);
    // Balances the icon so that the column stays centred.
    head->Add(kIconWidth, 0, 0, wxALL, 10);
    sizer->Add(head, 0, wxEXPAND | wxBOTTOM, 5);

    // An empty info text adds no line at all, so the box is only as tall as the head and the
    // button.
    if (!info.empty())
        sizer->Add(CentredText(this, info, "aboutInfo"), 0, wxEXPAND | wxALL, 5);
    sizer->Add(new wxButton(this, wxID_OK, _("OK")), 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 10);

    SetSizer(sizer);
    Layout();
    Fit();
    Centre(wxBOTH);
}
