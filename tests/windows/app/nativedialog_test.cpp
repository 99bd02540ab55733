#include <windows.h>

#include <gtest/gtest.h>

#include "platform/nativedialog.h"

// The system's message boxes run their own dialog loop; a close asked for
// from outside ends them through CancelNativeDialog, here from a timer that
// runs inside the box's loop as the program's own timers do. A box that
// did not end is answered by a second timer, so the test ends either way.
namespace {

UINT_PTR g_cancel = 0;
UINT_PTR g_rescue = 0;
bool g_rescued = false;

void CALLBACK Cancel(HWND, UINT, UINT_PTR, DWORD) {
    KillTimer(nullptr, g_cancel);
    CancelNativeDialog(nullptr);
}

BOOL CALLBACK ClickYes(HWND window, LPARAM) {
    wchar_t name[16] = {};
    if (GetClassNameW(window, name, 16) && wcscmp(name, L"#32770") == 0)
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
    return TRUE;
}

void CALLBACK Rescue(HWND, UINT, UINT_PTR, DWORD) {
    KillTimer(nullptr, g_rescue);
    g_rescued = true;
    EnumThreadWindows(GetCurrentThreadId(), ClickYes, 0);
    EnumThreadWindows(GetCurrentThreadId(), [](HWND window, LPARAM) -> BOOL {
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return TRUE;
    }, 0);
}

int ShowBoxEndedFromOutside(UINT style) {
    g_rescued = false;
    g_cancel = SetTimer(nullptr, 0, 300, Cancel);
    g_rescue = SetTimer(nullptr, 0, 5000, Rescue);
    const int answer = MessageBoxW(nullptr, L"Continue recording into this file?", L"Vemo Control", style);
    KillTimer(nullptr, g_cancel);
    KillTimer(nullptr, g_rescue);
    return answer;
}

TEST(NativeDialog, BoxesEndAsNotDone) {
    struct Case {
        UINT style;
        int answer;
    };
    // A Yes/No box has no Cancel and ignores one: it is answered No.
    const Case cases[] = {
        {MB_YESNO | MB_ICONQUESTION, IDNO},
        {MB_OKCANCEL, IDCANCEL},
        {MB_YESNOCANCEL, IDCANCEL},
        {MB_OK | MB_ICONERROR, IDOK},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShowBoxEndedFromOutside(c.style), c.answer) << "style " << c.style;
        EXPECT_FALSE(g_rescued) << "style " << c.style << ": the box did not end";
    }
}

}  // namespace
