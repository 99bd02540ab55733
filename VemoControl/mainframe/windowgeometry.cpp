#include "mainframe/windowgeometry.h"

namespace {

int PlausibleExtent(int extent, int fallback, int screen) {
    return extent < 20 || extent > 2 * screen ? fallback : extent;
}

int PlausibleOrigin(int origin, int extent, int screen) {
    return origin > screen - 10 || origin + extent < 0 ? 0 : origin;
}

}  // namespace

WindowGeometry PlausibleGeometry(const WindowGeometry& stored, int defaultWidth,
                                 int defaultHeight, int screenWidth, int screenHeight) {
    WindowGeometry g;
    g.width = PlausibleExtent(stored.width, defaultWidth, screenWidth);
    g.height = PlausibleExtent(stored.height, defaultHeight, screenHeight);
    g.x = PlausibleOrigin(stored.x, g.width, screenWidth);
    g.y = PlausibleOrigin(stored.y, g.height, screenHeight);
    return g;
}
