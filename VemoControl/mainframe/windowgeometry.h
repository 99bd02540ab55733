#pragma once

// Plausibility rules for the main window's stored position and size, so that
// a window saved on a bigger screen (or garbage in the store) never opens
// off-screen or unusably small.
struct WindowGeometry {
    int x = -1;
    int y = -1;
    int width = 0;
    int height = 0;
};

// Width below 20 or above twice the screen width falls back to the default
// width (height likewise); an x beyond the screen's right edge minus 10, or a
// window entirely left of the screen, moves to 0 (y likewise).
WindowGeometry PlausibleGeometry(const WindowGeometry& stored, int defaultWidth,
                                 int defaultHeight, int screenWidth, int screenHeight);

class wxConfigBase;

// "LastUsed/Window/..." in the user settings store. Position -1 and the
// default size for keys that are missing.
WindowGeometry ReadWindowGeometry(wxConfigBase& config, int defaultWidth, int defaultHeight,
                                  bool& maximized);
// A maximised window writes only Maximized = true, so the normal geometry
// stored before is what it returns to next time.
void WriteWindowGeometry(wxConfigBase& config, const WindowGeometry& geometry, bool maximized);
