#pragma once

#include <cstddef>
#include <vector>
#include <wx/string.h>

// One measured step of the calibration scan.
struct ScanPoint {
    double voltage;  // volts
    double counts;   // channel A counts over the step's counting time
};

// What the evaluation of a scan found: the optimum voltage, or a failure
// with its reason (translated, as the user is told it).
struct ScanEvaluation {
    double optimum = -1.0;   // volts; -1 on failure
    size_t first = 0;        // the points [first, end) weighed for the centroid
    size_t end = 0;
    wxString failure;        // empty on success

    bool Found() const { return optimum > 0; }
};

// The least counts a point needs to count as part of the photo peak.
constexpr double kMinPeakCounts = 30.0;

// The count-weighted centre of the photo peak among points taken at
// startVoltage + k x step, k = 0, 1, ... Logs its reason when it fails.
ScanEvaluation EvaluateHVScan(const std::vector<ScanPoint>& points, int step, double startVoltage);
