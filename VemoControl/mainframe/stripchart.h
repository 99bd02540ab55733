#pragma once

#include <limits>

#include <wx/colour.h>

class wxDC;

class BitmapPanel;

// The scrolling chart of the two analog-output levels. Each update draws one
// column into the panel's persistent bitmap and moves a grey marker ahead of
// the write position, so the history is never redrawn. Main thread only.
class StripChart {
public:
    explicit StripChart(BitmapPanel* panel) : panel_(panel) {}

    // A fresh bitmap of the panel's client size in its background colour.
    void Reset();
    // Draws the next column for the levels of A and B (negative: no curve).
    void AddColumn(double levelA, double levelB);
    // True when the panel's client size no longer matches the bitmap.
    bool NeedsReset() const;
    // Takes the panel's new client size and keeps the picture: columns stay
    // where they were as far as they fit, heights follow the new scale, and
    // the sweep goes on at its column (at the left edge when it no longer fits).
    void Resize();

private:
    void DrawCurve(wxDC& dc, int channel, double level, int x, int height);
    void DrawEdgeMark(wxDC& dc, int channel, int x, int y, int height);
    void DrawMarker(wxDC& dc, int x, int width, int height);

    // No previous point: a real row is never this far out.
    static constexpr int kNoPoint = std::numeric_limits<int>::min();

    BitmapPanel* panel_;
    int column_ = 0;  // columns drawn since the reset
    int x_ = 0;       // where the next column goes
    int lastY_[2] = {kNoPoint, kNoPoint};
};
