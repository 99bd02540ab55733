#include <wx/filename.h>
#include <wx/help.h>
#include <wx/msw/helpchm.h>

#include "help/showhelp.h"

// The system's HTML help viewer (hhctrl.ocx) shows the compiled file; the
// toolkit's controller loads the viewer when it is first needed.
HelpController::HelpController(wxWindow* parent, const wxString& chmPath)
    : controller_(std::make_unique<wxCHMHelpController>(parent)), chmPath_(chmPath) {}

HelpController::~HelpController() = default;

bool HelpController::LoadBook() {
    if (loaded_)
        return true;
    if (chmPath_.empty() || !wxFileName::FileExists(chmPath_))
        return false;
    loaded_ = controller_->Initialize(chmPath_);
    return loaded_;
}

bool HelpController::DisplayContents() {
    return LoadBook() && controller_->DisplayContents();
}

// A section naming a page (".htm" in it) is shown as that page of the file.
bool HelpController::DisplayPage(const wxString& page) {
    return LoadBook() && controller_->DisplaySection(page);
}

wxWindow* HelpController::Window() {
    return nullptr;
}
