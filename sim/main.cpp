// vemo-sim: a simulated Vemo device for demonstrations and tests.
#include <csignal>
#include <cstdio>
#include <exception>
#include <pthread.h>

#include "options.h"
#include "simulator.h"
#include "strict.h"

// Ignores SIGPIPE, so a write to a closed peer fails with an error instead of ending the process.
// It then blocks SIGTERM, SIGINT and SIGHUP before the simulator creates any thread, parses the
// options and starts the simulator. The ready line is printed and flushed at once, so a parent
// reading a pipe sees it. The exit status is 0 after --help, 2 for a bad option and 1 for a
// runtime error.
int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    // Every thread inherits this mask; only sigwait below takes the signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    Options options;
    try {
        if (!ParseOptions(argc, argv, options))
            return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vemo-sim: %s\n", e.what());
        return 2;
    }
    try {
        Simulator simulator(options);
        simulator.Start();
        std::printf("%s\n", simulator.ReadyLine().c_str());
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stopSignals, &signal);
        simulator.Stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vemo-sim: %s\n", e.what());
        return 1;
    }
    return StrictRunFailed() ? kStrictExitStatus : 0;
}
