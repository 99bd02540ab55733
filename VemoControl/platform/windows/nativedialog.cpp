#include "platform/nativedialog.h"

#include <windows.h>
#include <wx/dialog.h>

namespace {
// The system's message box is a dialog of class "#32770" owned by this
// thread; IDCANCEL ends it as its Cancel (or close) button would.
BOOL CALLBACK CancelIfMessageBox(HWND window, LPARAM) {
    wchar_t name[16] = {};
    if (GetClassNameW(window, name, 16) && wcscmp(name, L"#32770") == 0 && IsWindowVisible(window))
        PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}
}  // namespace

void CancelNativeDialog(wxDialog*) {
    EnumThreadWindows(GetCurrentThreadId(), CancelIfMessageBox, 0);
}
