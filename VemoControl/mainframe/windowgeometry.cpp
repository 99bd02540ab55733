/*
 * Keeps the main window's position and size in the settings store and repairs stored values that
 * would not fit the current screen. ReadWindowGeometry fills in defaults for missing keys, and
 * PlausibleGeometry then corrects what was read against the screen size.
 */
#include "mainframe/windowgeometry.h"

#include <wx/config.h>

namespace {

const wxString kWindowX = wxT("LastUsed/Window/X");
const wxString kWindowY = wxT("LastUsed/Window/Y");
const wxString kWindowWidth = wxT("LastUsed/Window/Width");
const wxString kWindowHeight = wxT("LastUsed/Window/Height");
const wxString kWindowMaximized = wxT("LastUsed/Window/Maximized");

int PlausibleExtent(int extent, int fallback, int screen) {
    // For example, a stored width of 5000 on a 1920-pixel screen exceeds 3840, so the default
    // width is used instead.
    return extent < 20 || extent > 2 * screen ? fallback : extent;
}

int PlausibleOrigin(int origin, int extent, int screen) {
    // For example, an x of 2500 on a 1920-pixel screen is past 1910 and becomes 0. The missing-key
    // value -1 is kept as it is, because -1 plus any plausible width is not negative.
    return origin > screen - 10 || origin + extent < 0 ? 0 : origin;
}

}  // namespace

WindowGeometry PlausibleGeometry(const WindowGeometry& stored, int defaultWidth,
                                 int defaultHeight, int screenWidth, int screenHeight) {
    WindowGeometry g;
    g.width = PlausibleExtent(stored.width, defaultWidth, screenWidth);
    g.height = PlausibleExtent(stored.height, defaultHeight, screenHeight);
    // The origins are checked against the corrected extents, so the two extents must be computed
    // first.
    g.x = PlausibleOrigin(stored.x, g.width, screenWidth);
    g.y = PlausibleOrigin(stored.y, g.height, screenHeight);
    return g;
}

WindowGeometry ReadWindowGeometry(wxConfigBase& config, int defaultWidth, int defaultHeight,
                                  bool& maximized) {
    WindowGeometry g;
    g.x = config.ReadLong(kWindowX, -1);
    g.y = config.ReadLong(kWindowY, -1);
    g.width = config.ReadLong(kWindowWidth, defaultWidth);
    g.height = config.ReadLong(kWindowHeight, defaultHeight);
    maximized = config.ReadBool(kWindowMaximized, false);
    return g;
}

void WriteWindowGeometry(wxConfigBase& config, const WindowGeometry& geometry, bool maximized) {
    if (maximized) {
        config.Write(kWindowMaximized, true);
        return;
    }
    config.Write(kWindowX, geometry.x);
    config.Write(kWindowY, geometry.y);
    config.Write(kWindowWidth, geometry.width);
    config.Write(kWindowHeight, geometry.height);
    config.Write(kWindowMaximized, false);
}
