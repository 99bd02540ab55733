// When the monitor takes a device's silence for one: records stop while the
// connection holds, what it received is withdrawn once after three seconds
// of silence, and the device is asked for its live data again after ten
// seconds of it and every ten seconds after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/livewatch.h"

namespace {

using Clock = LiveWatch::Clock;

// At a time in milliseconds after the connect: 'r' a record comes, or '?'
// Check must give the action.
struct Moment {
    int ms;
    char what;
    char expected;  // for '?': '-' none, 'w' withdraw, 'a' ask again
    bool live;      // Live() afterwards
};

struct WatchCase {
    const char* what;
    std::vector<Moment> moments;
};

const WatchCase kWatchCases[] = {
    {"records ten a second: nothing to do",
     {{100, 'r', '-', true}, {200, 'r', '-', true}, {2900, '?', '-', true}, {3000, 'r', '-', true}, {5999, '?', '-', true}}},
    {"none after the connect: withdrawn at three seconds, asked again at ten and twenty",
     {{2999, '?', '-', false}, {3000, '?', 'w', false}, {3050, '?', '-', false}, {9999, '?', '-', false},
      {10000, '?', 'a', false}, {10050, '?', '-', false}, {19999, '?', '-', false}, {20000, '?', 'a', false}}},
    {"records stop: withdrawn once, three seconds after the last",
     {{100, 'r', '-', true}, {3099, '?', '-', true}, {3100, '?', 'w', false}, {3150, '?', '-', false},
      {3200, '?', '-', false}}},
    {"a record after a withdrawn silence ends it; the next silence counts from it",
     {{100, 'r', '-', true}, {3100, '?', 'w', false}, {5000, 'r', '-', true}, {5100, 'r', '-', true},
      {8099, '?', '-', true}, {8100, '?', 'w', false}, {15099, '?', '-', false}, {15100, '?', 'a', false}}},
    {"a late record within the three seconds is no silence",
     {{100, 'r', '-', true}, {3000, 'r', '-', true}, {5999, '?', '-', true}}},
};

}  // namespace

TEST(LiveWatch, WithdrawsOnceAndAsksAgainWhileTheDeviceIsSilent) {
    for (const WatchCase& c : kWatchCases) {
        SCOPED_TRACE(c.what);
        const Clock::time_point start{};
        LiveWatch watch(start);
        EXPECT_FALSE(watch.Live()) << "no record yet";
        for (const Moment& m : c.moments) {
            const Clock::time_point at = start + std::chrono::milliseconds(m.ms);
            if (m.what == 'r') {
                watch.Record(at);
            } else {
                const LiveWatch::Action action = watch.Check(at);
                const char got = action == LiveWatch::Action::Withdraw   ? 'w'
                                 : action == LiveWatch::Action::AskAgain ? 'a'
                                                                         : '-';
                EXPECT_EQ(got, m.expected) << "check at " << m.ms << " ms";
            }
            EXPECT_EQ(watch.Live(), m.live) << "at " << m.ms << " ms";
        }
    }
}
