#include "app/app.h"

#include <wx/socket.h>

#include "mainframe/mainframe.h"

bool App::OnInit() {
    // Initialised here, on the main thread, so that connections may later be
    // opened on worker threads.
    wxSocketBase::Initialize();
    // The main window asks for idle events and triggers its interface updates
    // itself; menus are still updated when they open.
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    wxUpdateUIEvent::SetUpdateInterval(-1);
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    return AppBase::OnInit();
}

wxFrame* App::CreateMainFrame() {
    try {
        return new MainFrame();
    } catch (...) {
        ShowExceptionMessage("%s", nullptr);
        return nullptr;
    }
}
