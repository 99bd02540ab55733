// The watchdog is re-armed once a second: every 20th tick of 50 ms.
#include <gtest/gtest.h>

#include <vector>

#include "session/watchdogcadence.h"

// A Reset in mid-count drops the seven pending ticks, so the next re-arm falls on the twentieth
// tick after it, not the thirteenth.
TEST(WatchdogCadence, EveryTwentiethTickAndAfreshAfterReset) {
    WatchdogCadence cadence;
    std::vector<int> due;
    for (int tick = 1; tick <= 100; ++tick)
        if (cadence.Tick())
            due.push_back(tick);
    EXPECT_EQ(due, (std::vector<int>{20, 40, 60, 80, 100}));

    for (int tick = 1; tick <= 7; ++tick)
        cadence.Tick();
    cadence.Reset();
    due.clear();
    for (int tick = 1; tick <= 40; ++tick)
        if (cadence.Tick())
            due.push_back(tick);
    EXPECT_EQ(due, (std::vector<int>{20, 40})) << "a new connection counts from the start";
}
