#pragma once

#include "mainframe/mainframegui.h"

// The program's main window.
class MainFrame : public MainFrameGUI {
public:
    MainFrame();
};
