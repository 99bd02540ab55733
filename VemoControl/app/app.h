#pragma once

#include <wx/timer.h>

#include "app/appbase.h"

// The application object of Vemo Control.
class App : public AppBase {
public:
    bool OnInit() override;
    wxFrame* CreateMainFrame() override;

private:
    void WatchForCloseSignal();
    void WatchForSessionEnd();
    wxTimer signalTimer_;
};
