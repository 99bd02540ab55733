// sendctrlc.exe SECONDS PROGRAM [ARGUMENT...]: starts the program on a
// console of its own, presses Ctrl-C in that console after SECONDS (an event
// to every process of the console, which this one ignores), waits up to 60 s
// for the program to end and exits with its exit code (99 when it did not
// end, 98 when it could not be started). Ctrl-C rather than Ctrl-Break to a
// process group: Wine 8 delivers no Ctrl-Break; the program's handler takes
// both alike.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

// Arguments without quotes or a backslash before a quote, as these are.
std::wstring CommandLine(wchar_t** args, int count) {
    std::wstring line;
    for (int i = 0; i < count; ++i) {
        const std::wstring arg = args[i];
        if (!line.empty())
            line += L' ';
        line += arg.find_first_of(L" \t") == std::wstring::npos ? arg : L"\"" + arg + L"\"";
    }
    return line;
}

}  // namespace

int main() {
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!args || count < 3)
        return 98;
    const double seconds = std::wcstod(args[1], nullptr);
    std::wstring command = CommandLine(args + 2, count - 2);
    // Console events go to the processes of a real console: one of this
    // program's own (started by a script it has none, or Wine's stand-in).
    // The program's output stays where this one's goes.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    const DWORD which[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    HANDLE* handles[3] = {&startup.hStdInput, &startup.hStdOutput, &startup.hStdError};
    for (int i = 0; i < 3; ++i) {
        *handles[i] = GetStdHandle(which[i]);
        SetHandleInformation(*handles[i], HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    FreeConsole();
    AllocConsole();
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return 98;
    Sleep(static_cast<DWORD>(seconds * 1000));
    // Ignored here only from now on: the program started without the mark.
    SetConsoleCtrlHandler(nullptr, TRUE);
    if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
        return 97;
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 99);
        return 99;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    return static_cast<int>(code);
}
