#pragma once

#include <cstdlib>
#include <filesystem>

#include <wx/window.h>

#include "tempdir.h"

// A private world for one main window: a root folder whose settings file has
// no host (so the search takes USB, here the simulator's tunnel named by
// VEMO_USB_SIM), a home and a user settings folder below tmp.
inline void PrepareProgramWorld(const TempDir& tmp) {
    std::filesystem::create_directories(tmp / "root/Config");
    std::filesystem::create_directories(tmp / "home/.config");
    WriteFileText(tmp / "root/Config/VemoControl.ini", "[CommSetup]\nconnType=1\nTCPHost=\n");
    setenv("VEMO_CONTROL_ROOT", (tmp / "root").c_str(), 1);
    setenv("HOME", (tmp / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (tmp / "home/.config").c_str(), 1);
}

// A control of the window by its name.
template <class T>
T* Find(wxWindow* frame, const char* name) {
    return dynamic_cast<T*>(wxWindow::FindWindowByName(name, frame));
}
