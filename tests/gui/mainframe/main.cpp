#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "app/appbase.h"
#include "testdisplay.h"

// The main window lives in this process: the program's application object
// with its exception hooks, without its start-up and main loop; the tests
// build the windows and pump events themselves (guiloop.h).
class TestApp : public AppBase {
public:
    bool OnInit() override { return true; }
    wxFrame* CreateMainFrame() override { return nullptr; }
};

wxIMPLEMENT_APP_NO_MAIN(TestApp);

// For ThreadSanitizer builds: the desktop libraries are not instrumented; only
// their calls into the C library are seen, without the locks and atomics that
// order them. Races in the program's own code still show.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libfontconfig.so\ncalled_from_lib:libpango-1.0.so\n"
           "called_from_lib:libpangoft2-1.0.so\ncalled_from_lib:libpangocairo-1.0.so\n"
           "called_from_lib:libglib-2.0.so\ncalled_from_lib:libgobject-2.0.so\n"
           "called_from_lib:libgio-2.0.so\ncalled_from_lib:libgtk-3.so\n"
           "called_from_lib:libgdk-3.so\ncalled_from_lib:libcairo.so\n"
           "called_from_lib:libharfbuzz.so\ncalled_from_lib:libgdk_pixbuf-2.0.so\n"
           "mutex:libgdk_pixbuf-2.0.so\nmutex:libglib-2.0.so\nmutex:libwx_gtk3u_core-3.2.so\n"
           "deadlock:libX11.so\ndeadlock:libGLX.so\n";
}

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests (as the build does, without a display) needs no GUI.
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    UseAllocatedDisplay();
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
