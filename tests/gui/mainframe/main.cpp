#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

// The main window lives in this process: a wxApp without a main loop of its
// own; the tests pump events themselves (guiloop.h).
class TestApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as the build does, without a display) needs no GUI.
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    if (!wxEntryStart(argc, argv))
        return 2;
    int result = 2;
    if (wxTheApp->CallOnInit()) {
        // As the program does: idle events only for windows that ask for them.
        wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
        wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
        // Records go to stderr, never to the toolkit's GUI log, whose boxes
        // would wait for a user.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        result = RUN_ALL_TESTS();
        wxTheApp->OnExit();
    }
    wxEntryCleanup();
    return result;
}
