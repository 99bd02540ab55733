// The session's rates of one second on a busy detector: a dead-time factor
// well above 1 scales the counts and their standard deviation alike.
#include <gtest/gtest.h>

#include "session/devicesession.h"

namespace {

TEST(SecondRates, DeadTimeScalesTheRateAndItsUncertainty) {
    struct Case {
        const char* what;
        double cntA, cntB, cntI1, deadTime;
        int smooth;
        double bkgA;
        double rateA, sigmaA, rateB, sigmaB, factor;
    };
    const Case cases[] = {
        // 5000 input counts with 100 us dead time: d = 1 / (1 - 0.5) = 2;
        // 100 counts on A give 200 cps with sigma d * sqrt(100) = 20 cps.
        {"d = 2", 100, 400, 5000, 100e-6, 1, 0.0, 200.0, 20.0, 800.0, 40.0, 2.0},
        // d = 1 / (1 - 0.75) = 4: 25 counts give 100 cps, sigma 4 * 5 = 20.
        {"d = 4", 25, 0, 7500, 100e-6, 1, 0.0, 100.0, 20.0, 0.0, 0.0, 4.0},
        // The background is exact: it moves the rate, not its sigma.
        {"d = 2 with a background", 100, 400, 5000, 100e-6, 1, 50.0, 150.0, 20.0, 800.0, 40.0, 2.0},
        {"no dead time", 100, 400, 5000, 0.0, 1, 0.0, 100.0, 10.0, 400.0, 20.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpParameters channels;
        channels[0].smooth = channels[1].smooth = c.smooth;
        channels[0].bkg = c.bkgA;
        RateSmoother smoothing[2];
        CountRing::Sums sums;
        sums.cntA = c.cntA;
        sums.cntB = c.cntB;
        sums.cntI1 = c.cntI1;
        const DeviceSession::Rates rates = DeviceSession::RatesOfSecond(sums, 0x40, c.deadTime, channels, smoothing);
        EXPECT_DOUBLE_EQ(rates.deadTimeFactor, c.factor);
        EXPECT_DOUBLE_EQ(rates.channel[0], c.rateA);
        EXPECT_DOUBLE_EQ(rates.sigma[0], c.sigmaA);
        EXPECT_DOUBLE_EQ(rates.channel[1], c.rateB);
        EXPECT_DOUBLE_EQ(rates.sigma[1], c.sigmaB);
        EXPECT_DOUBLE_EQ(rates.counts[0], c.cntA);
        EXPECT_EQ(rates.status, 0x40);
    }
}

}  // namespace
