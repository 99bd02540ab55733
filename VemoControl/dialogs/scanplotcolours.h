#pragma once

#include <wx/colour.h>

// The calibration plot's colours; tests look for them in the picture.
const wxColour kPlotBackground(255, 255, 255);
const wxColour kAxisColour(0, 0, 0);
const wxColour kCurveColour(0, 0, 255);
const wxColour kCentroidColour(255, 0, 0);
const wxColour kOptimumColour(0, 160, 0);
