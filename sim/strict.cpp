#include "strict.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
constexpr int kAnswerGraceMs = 200;
std::atomic<bool> failed{false};
std::atomic<bool> stopping{false};
}  // namespace

void EndRunStrict(const std::string& reason) {
    if (failed.exchange(true))
        return;
    std::fprintf(stderr, "vemo-sim: strict mode: %s\n", reason.c_str());
    std::fflush(stderr);
}

void StopIfStrictRunFailed() {
    if (!failed.load() || stopping.exchange(true))
        return;
    // A host that fetches its answers (the USB tunnel's reads) gets the
    // device's error before the run ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(kAnswerGraceMs));
    // main waits for the stop signals; this ends the run as SIGTERM does.
    kill(getpid(), SIGTERM);
}

bool StrictRunFailed() {
    return failed.load();
}
