#include "platform/terminal.h"

#include <io.h>
#include <windows.h>

namespace Terminal {

namespace {
std::atomic<bool>* g_flag = nullptr;

// Runs on a thread the system starts for the event; returning TRUE keeps
// the process alive so the command can end by itself.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
            if (g_flag)
                g_flag->store(true);
            return TRUE;
        default:
            return FALSE;
    }
}

void EnableEscapeSequences(DWORD which) {
    const HANDLE console = GetStdHandle(which);
    DWORD mode = 0;
    if (console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode))
        SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}
}  // namespace

bool IsTerminal(FILE* stream) {
    return _isatty(_fileno(stream)) != 0;
}

void OnStopRequest(std::atomic<bool>* flag) {
    g_flag = flag;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    SetConsoleOutputCP(CP_UTF8);
    EnableEscapeSequences(STD_OUTPUT_HANDLE);
    EnableEscapeSequences(STD_ERROR_HANDLE);
}

}  // namespace Terminal
