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

// For AddressSanitizer builds: the desktop libraries keep caches (fonts,
// styles, type registrations) for the life of the process and never free them.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpango\nleak:libcairo.so\nleak:libgtk-3.so\n"
           "leak:libgdk-3.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libgio-2.0.so\n"
           "leak:libX11.so\nleak:libharfbuzz.so\nleak:libfreetype.so\nleak:libatk\nleak:libdbus-1.so\n";
}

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
