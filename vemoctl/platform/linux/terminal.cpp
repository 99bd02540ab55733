/*
 * SIGINT and SIGTERM only set the flag passed to OnStopRequest, SIGPIPE is ignored so writes to a
 * gone reader fail, and IsTerminal asks isatty.
 */
#include "platform/terminal.h"

#include <csignal>
#include <unistd.h>

namespace Terminal {

namespace {
std::atomic<bool>* g_flag = nullptr;

void OnStopSignal(int) {
    if (g_flag)
        g_flag->store(true);
}
}  // namespace

bool IsTerminal(FILE* stream) {
    return isatty(fileno(stream)) == 1;
}

void OnStopRequest(std::atomic<bool>* flag) {
    g_flag = flag;
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace Terminal
