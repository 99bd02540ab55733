#include "platform/terminal.h"

#include <unistd.h>

namespace Terminal {

namespace {
volatile std::sig_atomic_t* g_flag = nullptr;

void OnStopSignal(int) {
    if (g_flag)
        *g_flag = 1;
}
}  // namespace

bool IsTerminal(FILE* stream) {
    return isatty(fileno(stream)) == 1;
}

void OnStopRequest(volatile std::sig_atomic_t* flag) {
    g_flag = flag;
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace Terminal
