#include "platform/nativedialog.h"

#include <windows.h>
#include <wx/dialog.h>

namespace {

// The button that ends a box as "not done": Cancel where it has one; a
// Yes/No box has none and ignores IDCANCEL (and its close box), so there
// it is No; a box with OK alone ends with OK.
int EndingButton(HWND box) {
    for (int id : {IDCANCEL, IDNO, IDOK})
        if (GetDlgItem(box, id))
            return id;
    return IDCANCEL;
}

// The system's message box is a dialog of class "#32770" owned by this
// thread; a click on its ending button ends it as the user's would.
BOOL CALLBACK EndIfMessageBox(HWND window, LPARAM) {
    wchar_t name[16] = {};
    if (GetClassNameW(window, name, 16) && wcscmp(name, L"#32770") == 0 && IsWindowVisible(window)) {
        const int id = EndingButton(window);
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
    }
    return TRUE;
}

}  // namespace

void CancelNativeDialog(wxDialog*) {
    EnumThreadWindows(GetCurrentThreadId(), EndIfMessageBox, 0);
}
