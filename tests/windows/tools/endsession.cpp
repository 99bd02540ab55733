// endsession.exe: tells the main window of Vemo Control (the window titled
// "Vemo Control") that the user's session ends, as Windows does at a logoff
// (WM_QUERYENDSESSION, then WM_ENDSESSION), and ends its process as soon as
// the window has answered, as Windows may. Exit 0 when the window agreed,
// 2 when there is no such window, 3 when it refused to end the session.
#include <windows.h>

int main() {
    const HWND window = FindWindowW(nullptr, L"Vemo Control");
    if (!window)
        return 2;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    DWORD_PTR agreed = 0;
    SendMessageTimeoutW(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000, &agreed);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_ENDSESSION, agreed ? TRUE : FALSE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 10000,
                        &ignored);
    if (const HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
        TerminateProcess(process, 0);
        CloseHandle(process);
    }
    return agreed ? 0 : 3;
}
