#include <wx/html/helpctrl.h>
#include <wx/log.h>

#include "help/chmfshandler.h"
#include "help/showhelp.h"

// The toolkit's HTML help window over the compiled file, read through
// chmlib (ChmFSHandler).
namespace {
wxHtmlHelpController* Html(const std::unique_ptr<wxHelpControllerBase>& controller) {
    return static_cast<wxHtmlHelpController*>(controller.get());
}
}  // namespace

HelpController::HelpController(wxWindow* parent, const wxString& chmPath)
    : controller_(std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE, parent)), chmPath_(chmPath) {
    InstallChmFSHandler();
}

HelpController::~HelpController() = default;

bool HelpController::LoadBook() {
    if (loaded_)
        return true;
    if (chmPath_.empty() || !wxFileExists(chmPath_))
        return false;
    wxLogNull quiet;  // an unreadable file is told to the user in one box, below
    loaded_ = Html(controller_)->AddBook(ChmFSHandler::BookUrl(chmPath_), false);
    return loaded_;
}

bool HelpController::DisplayContents() {
    return LoadBook() && controller_->DisplayContents();
}

// The toolkit would open an empty help window for a page the book lacks.
bool HelpController::DisplayPage(const wxString& page) {
    return LoadBook() && !Html(controller_)->GetHelpData()->FindPageByName(page).empty() && Html(controller_)->Display(page);
}

wxWindow* HelpController::Window() {
    return Html(controller_)->GetFrame();
}
