#pragma once

#include <vector>
#include <wx/defs.h>

// The main window's menus as rows, in the order they appear: the layout
// class builds its menu bar from them, and a test walks them in every
// language for access keys used twice in one menu. Texts are the untranslated
// originals; they are translated when the menus are built.
struct MainMenuItem {
    int id;                // wxID_SEPARATOR for a separator line
    const char* label;     // with its access key ("&Print...")
    const char* help;      // status text; empty for none
    const char* shortcut;  // after the label, never translated ("Ctrl+P"); empty for none
    wxItemKind kind;
};

struct MainMenu {
    const char* title;
    std::vector<MainMenuItem> items;
};

const std::vector<MainMenu>& MainMenus();
