#include "platform/terminal.h"
#include "platform/windows/consoleevents.h"

#include <cstdlib>
#include <io.h>
#include <windows.h>

namespace Terminal {

namespace {
std::atomic<bool>* g_flag = nullptr;
// Set once the program's work is over (at exit), so that a handler that
// must keep the process alive knows when it may let it go.
HANDLE g_finished = nullptr;

// Closing the console window, logging off and shutting down end the process
// as soon as the handler returns, and after five seconds at the latest: the
// handler holds on until the command has closed the device, a little less
// than that.
constexpr DWORD kEndingGraceMs = 4500;

struct ConsoleState {
    UINT outputCodePage = 0;
    DWORD outputMode = 0;
    DWORD errorMode = 0;
    bool outputModeSaved = false;
    bool errorModeSaved = false;
} g_saved;

void RequestStop() {
    if (g_flag)
        g_flag->store(true);
}

bool SaveMode(DWORD which, DWORD* mode) {
    const HANDLE console = GetStdHandle(which);
    return console != INVALID_HANDLE_VALUE && GetConsoleMode(console, mode);
}

void EnableEscapeSequences(DWORD which, bool saved, DWORD mode) {
    if (saved)
        SetConsoleMode(GetStdHandle(which), mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

}  // namespace

// Runs on a thread the system starts for the event; returning TRUE keeps
// the process alive for Ctrl-C and Ctrl-Break, so the command can end by
// itself.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            RequestStop();
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            RequestStop();
            WaitForSingleObject(g_finished, kEndingGraceMs);
            return TRUE;
        default:
            return FALSE;
    }
}

// The console belongs to whoever opened it (cmd.exe, PowerShell): its code
// page and modes are given back as they were.
void RestoreConsole() {
    if (g_saved.outputCodePage != 0)
        SetConsoleOutputCP(g_saved.outputCodePage);
    if (g_saved.outputModeSaved)
        SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), g_saved.outputMode);
    if (g_saved.errorModeSaved)
        SetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), g_saved.errorMode);
    if (g_finished)
        SetEvent(g_finished);
}

bool IsTerminal(FILE* stream) {
    return _isatty(_fileno(stream)) != 0;
}

void OnStopRequest(std::atomic<bool>* flag) {
    g_flag = flag;
    g_finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_saved.outputCodePage = GetConsoleOutputCP();
    g_saved.outputModeSaved = SaveMode(STD_OUTPUT_HANDLE, &g_saved.outputMode);
    g_saved.errorModeSaved = SaveMode(STD_ERROR_HANDLE, &g_saved.errorMode);
    std::atexit(RestoreConsole);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    SetConsoleOutputCP(CP_UTF8);
    EnableEscapeSequences(STD_OUTPUT_HANDLE, g_saved.outputModeSaved, g_saved.outputMode);
    EnableEscapeSequences(STD_ERROR_HANDLE, g_saved.errorModeSaved, g_saved.errorMode);
}

}  // namespace Terminal
