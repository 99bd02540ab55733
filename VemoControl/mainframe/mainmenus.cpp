/*
 * Builds the main window's three menus (File, Tools, Help) once, as a table of rows, and returns
 * that same table on every later call. Labels and help texts are wrapped in wxTRANSLATE, which
 * only marks them for the message catalogue and keeps the untranslated originals here. The helpers
 * Item, Check and Separator fill the fields a row kind does not use with empty strings, which
 * stand for "none".
 */
#include "mainframe/mainmenus.h"

#include <wx/translation.h>

#include "mainframe/mainframegui.h"

namespace {

// A plain command row. Help and shortcut default to empty, so most rows give only an id and a
// label.
MainMenuItem Item(int id, const char* label, const char* help = "", const char* shortcut = "") {
    return MainMenuItem{id, label, help, shortcut, wxITEM_NORMAL};
}

// A row with a tick that toggles. It takes no help text and no shortcut.
MainMenuItem Check(int id, const char* label) {
    return MainMenuItem{id, label, "", "", wxITEM_CHECK};
}

// A separator line has no command of its own, so its id is wxID_SEPARATOR and its label is empty.
MainMenuItem Separator() {
    return MainMenuItem{wxID_SEPARATOR, "", "", "", wxITEM_SEPARATOR};
}

// The order of menus and rows here is the order on screen. The File menu mixes the toolkit's
// standard identifiers (wxID_OPEN, wxID_PRINT, ...) with MainFrameGUI's own identifiers from 2000
// up.
std::vector<MainMenu> BuildMainMenus() {
    using G = MainFrameGUI;
    return {
        {wxTRANSLATE("&File"),
         {
             Item(wxID_OPEN, wxTRANSLATE("Load Parameters...")),
             Item(wxID_SAVEAS, wxTRANSLATE("Save Parameters...")),
             Separator(),
             Item(G::ID_COMM_SETUP, wxTRANSLATE("Communication Setup...")),
             Item(G::ID_SYSTEM_PARAMETERS, wxTRANSLATE("System Parameters...")),
             Separator(),
             Item(wxID_PRINT, wxTRANSLATE("&Print..."), wxTRANSLATE("Print the current configuration"), "Ctrl+P"),
             Item(wxID_PREVIEW, wxTRANSLATE("Print Pre&view..."),
                  wxTRANSLATE("Show the configuration report as it will be printed")),
             Item(G::ID_SAVE_PDF, wxTRANSLATE("Save as P&DF..."),
                  wxTRANSLATE("Save the configuration report as a PDF file")),
             Item(wxID_PRINT_SETUP, wxTRANSLATE("Page &Setup..."), wxTRANSLATE("Adjust paper format and page margins")),
             Separator(),
             Item(wxID_EXIT, wxTRANSLATE("&Quit"), wxTRANSLATE("Exit this program"), "Alt-F4"),
         }},
        {wxTRANSLATE("Tools"),
         {
             Item(G::ID_ENERGY_CALIBRATION, wxTRANSLATE("Energy Calibration...")),
             Item(G::ID_BACKGROUND_MEASUREMENT, wxTRANSLATE("Background Measurement...")),
             Separator(),
             Item(G::ID_UPDATE_FIRMWARE, wxTRANSLATE("Update Firmware...")),
             Item(G::ID_SHOW_LOG_FILES, wxTRANSLATE("Show Log files")),
             Separator(),
             Item(G::ID_RECORD_START, wxTRANSLATE("Record Live Data...")),
             Item(G::ID_RECORD_STOP, wxTRANSLATE("Stop Recording")),
             Item(G::ID_RATE_ALARMS, wxTRANSLATE("Rate Alarms...")),
             Check(G::ID_SHOW_STATISTICS, wxTRANSLATE("Show Counting Statistics")),
             Item(G::ID_QC_HISTORY, wxTRANSLATE("QC History...")),
             Separator(),
             Item(G::ID_CHANGE_LANGUAGE, wxTRANSLATE("Change Language...")),
         }},
        {wxTRANSLATE("&Help"),
         {
             Item(wxID_ABOUT, wxTRANSLATE("&About..."), wxTRANSLATE("Show about dialog")),
             Item(wxID_HELP, wxTRANSLATE("Help Contents...")),
         }},
    };
}

}  // namespace

const std::vector<MainMenu>& MainMenus() {
    // A function-local static is built on the first call, and its initialisation is thread-safe in
    // C++11. References returned here stay valid for the rest of the program, and so do the string
    // literals the rows point to.
    static const std::vector<MainMenu> menus = BuildMainMenus();
    return menus;
}
