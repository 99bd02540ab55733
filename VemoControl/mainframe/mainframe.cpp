#include "mainframe/mainframe.h"

MainFrame::MainFrame() : MainFrameGUI(_("Vemo Control")) {}
