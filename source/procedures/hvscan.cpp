/*
 * Finds the calibration voltage from a voltage scan. The first run of points at or above
 * kMinPeakCounts holds the peak. The points around that peak at or above half its height (and at
 * least the run's first value) are weighted by their index, and the centre index is turned back
 * into a voltage. Both failures log their reason and return the translated text, with optimum left
 * at -1.
 */
#include "procedures/hvscan.h"

#include <algorithm>
#include <wx/translation.h>

#include "util/log.h"

namespace {

ScanEvaluation Failure(const char* logText, const wxString& userText) {
    VEMO_LOG("energycal", "EnergyCalHandler::EvaluateHVScan")("%s", logText);
    ScanEvaluation evaluation;
    evaluation.failure = userText;
    return evaluation;
}

wxString TooLowText() {
    return _("The count rate is too low for a calibration. Place the calibration standard closer to the detector.");
}

wxString NoPeakText() {
    return _("No photo peak was found within the scan. Is the detector damaged?");
}

}  // namespace

ScanEvaluation EvaluateHVScan(const std::vector<ScanPoint>& points, int step, double startVoltage) {
    const size_t n = points.size();
    if (n == 0)
        return Failure("Calibration Error: Count rate is too low for calibration", TooLowText());
    // Reads the counts of point k; the indices count steps from startVoltage.
    auto c = [&points](size_t k) { return points[k].counts; };
    size_t i0 = 0;
    while (i0 < n && c(i0) < kMinPeakCounts)
        ++i0;
    if (i0 == n)
        return Failure("Calibration Error: Count rate is too low for calibration", TooLowText());

    // The peak is the first occurrence of the largest value before the
    // counts drop below the minimum again.
    double peak = c(i0);
    size_t p = i0;
    for (size_t k = i0; k < n && c(k) >= kMinPeakCounts; ++k)
        if (c(k) > peak) {
            peak = c(k);
            p = k;
        }
    // Example: counts 10, 40, 100, 60, 20 give i0 = 1, a peak of 100 at p = 2 and threshold
    // max(40, 50) = 50, so l = 2 and r = 4. The centre index is (2*100 + 3*60) / 160 = 2.375, so
    // step 2 from 600 V gives 604.75 V.
    const double threshold = std::max(c(i0), peak * 0.5);
    size_t l = i0;
    // This stops at p at the latest, because c(p) is the peak and the threshold never exceeds it.
    while (c(l) < threshold)
        ++l;
    size_t r = l;
    while (r < p || (r < n && c(r) >= threshold))
        ++r;
    // If the window reaches the last point, the peak has no falling edge inside the scan.
    if (r == n)
        return Failure("Calibration Error: No photo peak found. Detector damaged?", NoPeakText());

    double weighted = 0.0;
    double total = 0.0;
    for (size_t k = l; k < r; ++k) {
        // total is never zero here, since every point from l onward in the window has at least the
        // threshold.
        weighted += static_cast<double>(k) * c(k);
        total += c(k);
    }
    ScanEvaluation evaluation;
    evaluation.optimum = step * weighted / total + startVoltage;
    evaluation.first = l;
    evaluation.end = r;
    return evaluation;
}
