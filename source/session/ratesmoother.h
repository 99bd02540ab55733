#pragma once

#include <deque>

// Dead-time correction factor for a measured input count rate (counts per
// second) and the detector's dead time (seconds). Where the correction would
// blow up (n * tau >= 1) the rate is left uncorrected.
double DeadTimeFactor(double inputRate, double deadTime);

// Moving average of the corrected rates of one channel, minus its background.
class RateSmoother {
public:
    // Adds one corrected rate and returns the mean over the last `smooth`
    // values (at least one) minus the background, never below 0. `variance`
    // is the value's own variance (d² N for d × N counts), kept for Sigma.
    double Add(double value, int smooth, double background, double variance = 0.0);
    void Clear();
    std::size_t Count() const { return values_.size(); }
    // One standard deviation of the mean: √(Σ varianceᵢ) / n over the values
    // averaged now; the background is taken as exact.
    double Sigma() const;

private:
    std::deque<double> values_;
    std::deque<double> variances_;
    double sum_ = 0.0;
};
