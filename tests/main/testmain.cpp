#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/socket.h>

// Non-GUI test programs: wxBase must be initialised for sockets, threads and
// translations. Log records go to stderr so a failing test shows them.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    wxInitializer init;
    if (!init.IsOk())
        return 2;
    // Sockets are used from worker threads (protocol thread, scripted peers).
    wxSocketBase::Initialize();
    return RUN_ALL_TESTS();
}
