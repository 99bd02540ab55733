#include "session/ratesmoother.h"

#include <algorithm>
#include <cmath>
#include <numeric>

double DeadTimeFactor(double inputRate, double deadTime) {
    const double live = 1.0 - inputRate * deadTime;
    return live > 0.0 ? 1.0 / live : 1.0;
}

double RateSmoother::Add(double value, int smooth, double background, double variance) {
    values_.push_back(value);
    variances_.push_back(variance);
    sum_ += value;
    const std::size_t n = static_cast<std::size_t>(std::max(smooth, 1));
    while (values_.size() > n) {
        sum_ -= values_.front();
        values_.pop_front();
        variances_.pop_front();
    }
    // A window of one value needs no running sum; resetting it there also
    // stops rounding errors of the sum from piling up over a long run.
    if (values_.size() == 1)
        sum_ = values_.front();
    return std::max(0.0, sum_ / static_cast<double>(values_.size()) - background);
}

double RateSmoother::Sigma() const {
    if (values_.empty())
        return 0.0;
    // Summed afresh: the window is short, and a running sum of squares
    // would drift like the running sum of values.
    const double variance = std::accumulate(variances_.begin(), variances_.end(), 0.0);
    return std::sqrt(variance) / static_cast<double>(values_.size());
}

void RateSmoother::Clear() {
    values_.clear();
    variances_.clear();
    sum_ = 0.0;
}
