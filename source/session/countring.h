#pragma once

#include <cstdint>

// The counts of the last ten live-data records (0.1 s each). When the tenth
// is stored, the sums are the counts of one second, i.e. counts per second.
class CountRing {
public:
    static constexpr int kSize = 10;

    struct Sums {
        double cntA = 0;
        double cntB = 0;
        double cntI1 = 0;
    };

    void Clear();
    // Stores one record's counts; returns true, with the ten-record sums in
    // `sums`, each time the ring wraps around.
    bool Add(uint32_t cntA, uint32_t cntB, uint32_t cntI1, Sums& sums);

private:
    double cntA_[kSize] = {};
    double cntB_[kSize] = {};
    double cntI1_[kSize] = {};
    int index_ = 0;
};
