// vemoctl identify end to end (start, connect, answer, close) against
// vemo-sim over TCP, as a script would run it. The device's protocol has
// fixed pauses the tool cannot shorten: each identification sleeps 200 ms and
// then waits for 100 ms of quiet, and the protocol thread waits for 100 ms of
// quiet when it starts. identify identifies twice (the raw answer, then the
// device object on the same connection), so 700 ms of each run are those
// pauses; the figure that counts is the time beyond them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "simprocess.h"
#include "toolprocess.h"

namespace {

constexpr double kFixedPausesMs = 2 * (200 + 100) + 100;
constexpr int kRuns = 20;

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * (values.size() - 1))];
}

}  // namespace

int main() {
    SimProcess sim;
    const std::vector<std::string> args = {"--host", "127.0.0.1", "--port", std::to_string(sim.TcpPort()),
                                           "identify"};
    std::vector<double> ms;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const ToolResult result = RunTool(VEMOCTL_PATH, args);
        const auto end = std::chrono::steady_clock::now();
        if (result.code != 0) {
            std::fprintf(stderr, "vemoctl identify failed (%d): %s\n", result.code, result.err.c_str());
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    const double median = Percentile(ms, 0.5);
    std::printf("vemoctl identify over TCP, %d runs\n", kRuns);
    std::printf("  total:  median %.1f ms, p90 %.1f ms, max %.1f ms\n", median, Percentile(ms, 0.9),
                Percentile(ms, 1.0));
    std::printf("  fixed protocol pauses: %.0f ms\n", kFixedPausesMs);
    std::printf("  beyond the pauses: median %.1f ms (goal < 150 ms)\n", median - kFixedPausesMs);
    return 0;
}
