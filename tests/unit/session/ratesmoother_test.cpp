/*
 * Checks DeadTimeFactor, the moving average kept by RateSmoother and the ten-record sums of
 * CountRing, each with small traced numbers. DeadTimeFactor is expected to give 1/(1 - n·tau)
 * below saturation and 1 otherwise. RateSmoother averages at most the requested number of recent
 * values, subtracts a background and floors the result at zero. CountRing reports a finished sum
 * on every tenth record.
 */
#include <gtest/gtest.h>

#include "session/countring.h"
#include "session/ratesmoother.h"

namespace {

TEST(DeadTimeFactor, CorrectsBelowSaturationOnly) {
    struct Case {
        double rate, deadTime, factor;
    };
    // The last row sits just below saturation: 199999 × 5e-6 = 0.999995, so the factor is about
    // 200000 and is still applied.
    const Case cases[] = {
        {0.0, 5e-6, 1.0},
        {100000.0, 5e-6, 1.0 / 0.5},   // n*tau = 0.5
        {10000.0, 2e-6, 1.0 / 0.98},
        {20000.0, 0.0, 1.0},           // no dead time known
        {200000.0, 5e-6, 1.0},         // n*tau = 1: no correction
        {300000.0, 5e-6, 1.0},         // n*tau > 1: no correction
        {199999.0, 5e-6, 1.0 / (1.0 - 199999.0 * 5e-6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " cps, " << c.deadTime << " s");
        EXPECT_DOUBLE_EQ(DeadTimeFactor(c.rate, c.deadTime), c.factor);
    }
}

TEST(RateSmoother, AveragesTheLastNValuesMinusBackground) {
    RateSmoother smoother;
    const double values[] = {100, 200, 300, 400, 500, 600, 700};
    // Expected means over at most five values.
    const double means[] = {100, 150, 200, 250, 300, 400, 500};
    // From the sixth value on, the window of five slides: 200..600 gives 400, and 300..700 gives
    // 500.
    for (std::size_t i = 0; i < std::size(values); ++i) {
        EXPECT_DOUBLE_EQ(smoother.Add(values[i], 5, 0.0), means[i]) << "value " << i;
        EXPECT_LE(smoother.Count(), 5u);
    }
    // The background is subtracted after averaging: (400+500+600+700+800)/5 = 600, and 600 - 50 =
    // 550.
    EXPECT_DOUBLE_EQ(smoother.Add(800, 5, 50.0), (400 + 500 + 600 + 700 + 800) / 5.0 - 50.0);
}

TEST(RateSmoother, NeverBelowZeroAndAtLeastOneValue) {
    RateSmoother smoother;
    EXPECT_DOUBLE_EQ(smoother.Add(10.0, 1, 25.0), 0.0);  // background larger than the rate
    EXPECT_DOUBLE_EQ(smoother.Add(40.0, 0, 25.0), 15.0);  // smoothing 0 counts as 1
    EXPECT_DOUBLE_EQ(smoother.Add(60.0, -3, 0.0), 60.0);
    // A window of one or less keeps only the newest value, so the count stays at one.
    EXPECT_EQ(smoother.Count(), 1u);
}

TEST(RateSmoother, ShrinkingTheWindowDropsOldValues) {
    RateSmoother smoother;
    for (double v : {10.0, 20.0, 30.0, 40.0, 50.0})
        smoother.Add(v, 10, 0.0);
    // Shrinking the window to 2 keeps only 50 and 60, whose mean is 55.
    EXPECT_DOUBLE_EQ(smoother.Add(60.0, 2, 0.0), 55.0);
    EXPECT_EQ(smoother.Count(), 2u);
    smoother.Clear();
    EXPECT_DOUBLE_EQ(smoother.Add(7.0, 5, 0.0), 7.0);
}

TEST(RateSmoother, LongRunsDoNotDriftFromTheTrueMean) {
    RateSmoother smoother;
    for (int i = 0; i < 100000; ++i)
        smoother.Add(i % 2 ? 1e7 : 0.1, 5, 0.0);
    double rate = 0;
    for (int i = 0; i < 5; ++i)
        rate = smoother.Add(3.0, 5, 0.0);
    EXPECT_NEAR(rate, 3.0, 1e-6);
}

}  // namespace

namespace {

TEST(CountRing, SumsEveryTenthRecord) {
    CountRing ring;
    CountRing::Sums sums;
    for (int round = 0; round < 3; ++round) {
        for (uint32_t i = 1; i <= 9; ++i)
            EXPECT_FALSE(ring.Add(i, 2 * i, 100, sums)) << "record " << i;
        // The tenth record of each round finishes a sum. A gets 1..9 = 45 plus the tenth value
        // 10+round. B gets 2·45 = 90 plus 20. I1 gets 100 ten times.
        ASSERT_TRUE(ring.Add(10 + round, 20, 100, sums));
        EXPECT_DOUBLE_EQ(sums.cntA, 45.0 + 10 + round);
        EXPECT_DOUBLE_EQ(sums.cntB, 90.0 + 20);
        EXPECT_DOUBLE_EQ(sums.cntI1, 1000.0);
    }
}

TEST(CountRing, LargeCountsDoNotWrap) {
    CountRing ring;
    CountRing::Sums sums;
    // Ten times 2^31−1 is beyond 32-bit range, so the sum must be held wider to reach 21474836470.
    for (int i = 0; i < 10; ++i)
        ring.Add(2147483647u, 0, 0, sums);
    EXPECT_DOUBLE_EQ(sums.cntA, 21474836470.0);
}

TEST(CountRing, ClearStartsANewSecond) {
    CountRing ring;
    CountRing::Sums sums;
    for (int i = 0; i < 5; ++i)
        ring.Add(1000, 0, 0, sums);
    // Clear discards the five records already counted, so the next sum needs ten new records and
    // holds only their A total of 10.
    ring.Clear();
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE(ring.Add(1, 1, 1, sums));
    ASSERT_TRUE(ring.Add(1, 1, 1, sums));
    EXPECT_DOUBLE_EQ(sums.cntA, 10.0);
}

}  // namespace
