/*
 * Registers itself as a modal dialog hook for its whole lifetime and lets each native message box
 * really run. Enter records the box's text and returns wxID_NONE, then a one-shot 500 ms timer
 * fires inside GTK's dialog loop. There OnTimer saves a picture of the box's frame when
 * VEMO_SCREENSHOT_DIR is set, and answers the box with OK; Exit clears the pointer that Showing
 * reads.
 */
#include "messageboxshooter.h"

#include <cstdlib>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/msgdlg.h>

MessageBoxShooter::MessageBoxShooter(const std::string& prefix) : prefix_(prefix), timer_(this) {
    Bind(wxEVT_TIMER, &MessageBoxShooter::OnTimer, this);
    Register();
}

MessageBoxShooter::~MessageBoxShooter() {
    Unregister();
}

// The native box is made and run by GTK after this returns; the timer fires
// inside GTK's own dialog loop.
int MessageBoxShooter::Enter(wxDialog* dialog) {
    auto* box = dynamic_cast<wxMessageDialog*>(dialog);
    if (!box)
        return wxID_NONE;
    messages_.push_back(box->GetMessage().utf8_string());
    open_ = dialog;
    showing_ = dialog;
    timer_.StartOnce(500);
    return wxID_NONE;
}

void MessageBoxShooter::Exit(wxDialog* dialog) {
    if (dialog == showing_)
        showing_ = nullptr;
}

void MessageBoxShooter::OnTimer(wxTimerEvent&) {
    if (!open_)
        return;
    GtkWidget* widget = static_cast<GtkWidget*>(open_->GetHandle());
    // Cleared before the assertion, which returns early on failure, so a later tick with no new
    // box stops at the null check.
    open_.Release();
    ASSERT_TRUE(widget && GTK_IS_DIALOG(widget)) << "no native message box";
    const char* folder = std::getenv("VEMO_SCREENSHOT_DIR");
    GdkWindow* window = gtk_widget_get_window(widget);
    if (folder && window) {
        GdkRectangle r;
        gdk_window_get_frame_extents(window, &r);
        // The file number is the count of boxes seen so far: the second box is saved as
        // prefix-2.png.
        const std::string command = "import -window root -crop " + std::to_string(r.width) + "x" +
                                    std::to_string(r.height) + "+" + std::to_string(r.x) + "+" + std::to_string(r.y) +
                                    " '" + folder + "/" + prefix_ + "-" + std::to_string(messages_.size()) + ".png'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    }
    gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_OK);
}
