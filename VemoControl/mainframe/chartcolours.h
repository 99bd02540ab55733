#pragma once

#include <wx/colour.h>

// The colours of the two channels: the strip chart's curves and their legend
// texts must match, or the user reads the wrong curve.
namespace ChartColours {

inline wxColour ChannelA() { return wxColour(0, 192, 0); }  // green
inline wxColour ChannelB() { return wxColour(0, 0, 255); }  // blue
inline wxColour Channel(int channel) { return channel == 0 ? ChannelA() : ChannelB(); }

}  // namespace ChartColours
