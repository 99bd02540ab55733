// The evaluation of a calibration scan, with the worked cases of the
// calibration's design (hand-calculated centroids).
#include <gtest/gtest.h>

#include <vector>

#include "logcapture.h"
#include "procedures/hvscan.h"

namespace {

std::vector<ScanPoint> Scan(const std::vector<double>& counts, double start = 630.0, int step = 2) {
    std::vector<ScanPoint> points;
    for (size_t k = 0; k < counts.size(); ++k)
        points.push_back(ScanPoint{start + static_cast<double>(k) * step, counts[k]});
    return points;
}

struct Case {
    const char* name;
    std::vector<double> counts;
    double optimum;  // -1: failure
    size_t first, end;
    const char* logged;
};

const Case kCases[] = {
    // i0 = 2, peak 100 at 4, threshold 50, l = 3, r = 6: 2 * (3*80 + 4*100 + 5*80) / 260 + 630
    {"worked example", {10, 20, 40, 80, 100, 80, 40, 20}, 638.0, 3, 6, nullptr},
    {"rising to the end", {10, 50, 100, 120}, -1, 0, 0, "Calibration Error: No photo peak found. Detector damaged?"},
    {"all below 30", {5, 29, 12, 29.9}, -1, 0, 0, "Calibration Error: Count rate is too low for calibration"},
    {"no points", {}, -1, 0, 0, "Calibration Error: Count rate is too low for calibration"},
    // Equal maxima 90 at 5 and 7: the peak stays at 5; threshold 45, l = 3,
    // r = 6 (first below 45 after 5): 2 * (3*50 + 4*60 + 5*90) / 200 + 630 = 638.4
    {"equal maxima", {10, 20, 40, 50, 60, 90, 40, 90, 40, 10}, 638.4, 3, 6, nullptr},
    // First counted point 70 above half the peak: threshold 70, l = 0, r = 2
    // (60 < 70): 2 * (0*70 + 1*100) / 170 + 630 = 631.17647...
    {"first point above half", {70, 100, 60, 20}, 630.0 + 200.0 / 170.0, 0, 2, nullptr},
    // Exactly 30 counts is part of the peak: i0 = 1, threshold max(30, 30) =
    // 30, l = 1, r = 5: 2 * (1*30 + 2*40 + 3*60 + 4*40) / 170 + 630.
    {"a point at exactly 30 counts", {29, 30, 40, 60, 40, 20, 10}, 630.0 + 900.0 / 170.0, 1, 5, nullptr},
    // After the peak a point exactly at the threshold (50 of 100) still
    // belongs to it: l = 2, r = 5: 2 * (2*80 + 3*100 + 4*50) / 230 + 630.
    {"a point after the peak at the threshold", {10, 40, 80, 100, 50, 20}, 630.0 + 1320.0 / 230.0, 2, 5, nullptr},
};

class EvaluateHVScanCase : public ::testing::TestWithParam<Case> {};

TEST_P(EvaluateHVScanCase, FindsTheCentroidOrFails) {
    const Case& c = GetParam();
    LogCapture log;
    const ScanEvaluation evaluation = EvaluateHVScan(Scan(c.counts), 2, 630.0);
    EXPECT_NEAR(evaluation.optimum, c.optimum, 1e-9);
    if (c.optimum > 0) {
        EXPECT_TRUE(evaluation.failure.empty());
        EXPECT_EQ(evaluation.first, c.first);
        EXPECT_EQ(evaluation.end, c.end);
    } else {
        EXPECT_FALSE(evaluation.failure.empty()) << "the user is told why";
        EXPECT_TRUE(log.Contains(c.logged)) << log.All();
    }
}

// The case's name as a test name: letters and digits only.
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
    std::string name = param.param.name;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Scans, EvaluateHVScanCase, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
