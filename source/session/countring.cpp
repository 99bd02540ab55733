#include "session/countring.h"

#include <algorithm>
#include <numeric>

namespace {

double Sum(const double (&values)[CountRing::kSize]) {
    return std::accumulate(values, values + CountRing::kSize, 0.0);
}

}  // namespace

void CountRing::Clear() {
    std::fill(cntA_, cntA_ + kSize, 0.0);
    std::fill(cntB_, cntB_ + kSize, 0.0);
    std::fill(cntI1_, cntI1_ + kSize, 0.0);
    index_ = 0;
}

bool CountRing::Add(uint32_t cntA, uint32_t cntB, uint32_t cntI1, Sums& sums) {
    cntA_[index_] = cntA;
    cntB_[index_] = cntB;
    cntI1_[index_] = cntI1;
    index_ = (index_ + 1) % kSize;
    if (index_ != 0)
        return false;
    // Counts are whole numbers, so the sums are exact; they stay doubles
    // because ten 31-bit counts may exceed 32 bits.
    sums.cntA = Sum(cntA_);
    sums.cntB = Sum(cntB_);
    sums.cntI1 = Sum(cntI1_);
    return true;
}
