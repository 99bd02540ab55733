/*
 * Follows modal dialogs through wxModalDialogHook's Enter and Exit callbacks and can cancel them
 * all. Once CancelAll has run, any later dialog except a BackgroundTaskDlg is refused with
 * wxID_CANCEL.
 */
#include "mainframe/modaltracker.h"

#include <algorithm>

#include <wx/dialog.h>

#include "dialogs/backgroundtaskdlg.h"
#include "platform/nativedialog.h"

namespace {

void Cancel(wxDialog* dialog) {
    if (dynamic_cast<BackgroundTaskDlg*>(dialog))
        return;
    if (dialog->IsModal()) {
        dialog->EndModal(wxID_CANCEL);
        return;
    }
    // A native message box runs the system's own dialog loop.
    CancelNativeDialog(dialog);
}

}  // namespace

void ModalTracker::CancelAll() {
    cancelling_ = true;
    // Walks a copy, because open_ may change while the dialogs are being ended.
    for (wxDialog* dialog : std::vector<wxDialog*>(open_))
        Cancel(dialog);
}

int ModalTracker::Enter(wxDialog* dialog) {
    // Any return other than wxID_NONE makes wx skip the dialog and use that value as ShowModal's
    // result. The dialog is then never added to open_.
    if (cancelling_ && !dynamic_cast<BackgroundTaskDlg*>(dialog))
        return wxID_CANCEL;
    open_.push_back(dialog);
    return wxID_NONE;
}

void ModalTracker::Exit(wxDialog* dialog) {
    const auto it = std::find(open_.begin(), open_.end(), dialog);
    if (it != open_.end())
        open_.erase(it);
}
