// Which connections the monitoring endpoint closes: requests that take too
// long however they trickle, kept-alive connections left idle, answers that
// do not go out because the client does not read, an address's own
// connections beyond its share, and, when a new client waits at the limit,
// the slowest request and then the idlest connection, never one being
// answered or one still young.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/connectionpolicy.h"

namespace {

using Clock = ConnectionPolicy::Clock;

// One thing that happens, at a time in milliseconds after the start.
struct Step {
    int ms;
    char what;  // 'o' opened, 'r' whole request, 'a' answered, 'c' closed, '?' ToClose
    int socket;
    std::vector<int> close;       // what '?' must name
    const char* address = "10.0.0.1";  // the client's, for 'o'
};

struct PolicyCase {
    const char* what;
    size_t limit;
    std::vector<Step> steps;
    size_t perAddress = 32;
};

// Limits as the server has them: 5 s for a first request, 10 s idle, half a
// second before an incomplete request counts as slow.
const PolicyCase kCases[] = {
    {"a request trickled for five seconds is closed, once",
     256,
     {{0, 'o', 3, {}}, {4999, '?', 0, {}}, {5000, '?', 0, {3}}, {6000, '?', 0, {}}}},
    {"a kept-alive connection idle for ten seconds is closed",
     256,
     {{0, 'o', 3, {}}, {10, 'r', 3, {}}, {20, 'a', 3, {}}, {10019, '?', 0, {}}, {10020, '?', 0, {3}}}},
    {"each request on a kept-alive connection has the idle time from the answer before",
     256,
     {{0, 'o', 3, {}}, {10, 'r', 3, {}}, {20, 'a', 3, {}}, {9000, 'r', 3, {}}, {9010, 'a', 3, {}}, {19009, '?', 0, {}},
      {19010, '?', 0, {3}}}},
    {"an answer still going out five seconds after its request ends its connection",
     256,
     {{0, 'o', 3, {}}, {10, 'r', 3, {}}, {5009, '?', 0, {}}, {5010, '?', 0, {3}}, {6000, '?', 0, {}}}},
    {"pipelined requests: each answer has its five seconds from its own request",
     256,
     {{0, 'o', 3, {}}, {10, 'r', 3, {}}, {4000, 'a', 3, {}}, {4000, 'r', 3, {}}, {8000, 'a', 3, {}}, {8000, 'r', 3, {}},
      {12999, '?', 0, {}}, {13000, '?', 0, {3}}}},
    {"under the limit nobody makes room",
     2,
     {{0, 'o', 3, {}}, {0, 'o', 4, {}}, {10, 'r', 4, {}}, {20, 'a', 4, {}}, {3000, '?', 0, {}}}},
    {"at the limit the slowest request goes before the connection idle longer",
     2,
     {{0, 'o', 4, {}}, {10, 'r', 4, {}}, {20, 'a', 4, {}}, {100, 'o', 3, {}}, {900, 'o', 5, {}}, {1000, '?', 0, {3}}}},
    {"with no slow request the connection idle the longest goes",
     2,
     {{0, 'o', 3, {}}, {10, 'r', 3, {}}, {20, 'a', 3, {}}, {30, 'o', 4, {}}, {40, 'r', 4, {}}, {50, 'a', 4, {}}, {800, 'o', 5, {}},
      {900, '?', 0, {3}}}},
    {"a request younger than half a second is not pushed out: the newcomer waits",
     1,
     {{0, 'o', 3, {}}, {100, 'o', 4, {}}, {499, '?', 0, {}}, {500, '?', 0, {3}}}},
    {"a connection being answered is not pushed out, a newcomer turned slow is",
     1,
     {{0, 'o', 3, {}}, {10, 'r', 3, {}}, {100, 'o', 4, {}}, {400, '?', 0, {}}, {600, '?', 0, {4}}}},
    {"a closed connection frees its place",
     1,
     {{0, 'o', 3, {}}, {10, 'r', 3, {}}, {20, 'a', 3, {}}, {30, 'c', 3, {}}, {40, 'o', 4, {}}, {50, 'o', 5, {}}, {600, '?', 0, {4}}}},
    {"one address beyond its share: its slowest request goes, not another address's",
     256,
     {{0, 'o', 3, {}, "10.0.0.9"}, {100, 'o', 4, {}}, {200, 'o', 5, {}}, {300, 'o', 6, {}}, {900, '?', 0, {4}}},
     2},
    {"one address beyond its share: its idlest connection goes before its young request",
     256,
     {{0, 'o', 4, {}}, {10, 'r', 4, {}}, {20, 'a', 4, {}}, {30, 'o', 5, {}}, {40, 'r', 5, {}}, {50, 'a', 5, {}},
      {300, 'o', 6, {}}, {350, '?', 0, {4}}},
     2},
    {"one address flooding with young requests: its oldest go at once",
     256,
     {{0, 'o', 3, {}, "10.0.0.9"}, {10, 'o', 4, {}}, {20, 'o', 5, {}}, {30, 'o', 6, {}}, {40, 'o', 7, {}},
      {50, '?', 0, {4, 5}}},
     2},
    {"an address's answers being sent are not cut short for its share",
     256,
     {{0, 'o', 4, {}}, {10, 'r', 4, {}}, {20, 'o', 5, {}}, {30, 'r', 5, {}}, {40, 'o', 6, {}}, {50, 'r', 6, {}},
      {100, '?', 0, {}}},
     2},
    {"one named to close no longer counts against the limit",
     2,
     {{0, 'o', 3, {}}, {100, 'o', 4, {}}, {200, 'o', 5, {}}, {700, '?', 0, {3}}, {800, '?', 0, {}}, {850, 'c', 3, {}},
      {900, 'o', 6, {}}, {1000, '?', 0, {4}}}},
};

std::string Names(const std::vector<int>& sockets) {
    std::string text;
    for (int s : sockets)
        text += std::to_string(s) + " ";
    return text;
}

}  // namespace

TEST(ConnectionPolicy, ClosesWhatHoldsAPlaceWithoutNeed) {
    for (const PolicyCase& c : kCases) {
        SCOPED_TRACE(c.what);
        ConnectionPolicy::Limits limits;
        limits.connections = c.limit;
        limits.perAddress = c.perAddress;
        ConnectionPolicy policy(limits);
        const Clock::time_point start{};
        for (const Step& step : c.steps) {
            const Clock::time_point at = start + std::chrono::milliseconds(step.ms);
            switch (step.what) {
            case 'o':
                policy.Opened(step.socket, step.address, at);
                break;
            case 'r':
                policy.RequestReceived(step.socket, at);
                break;
            case 'a':
                policy.Answered(step.socket, at);
                break;
            case 'c':
                policy.Closed(step.socket);
                break;
            default:
                EXPECT_EQ(Names(policy.ToClose(at)), Names(step.close)) << "at " << step.ms << " ms";
            }
        }
    }
}
