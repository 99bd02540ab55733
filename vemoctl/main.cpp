// vemoctl: operate a Vemo device from the command line or a script.
#include <cstdio>
#include <wx/init.h>

#include "cli.h"
#include "console.h"
#include "util/runningmark.h"

int main(int argc, char** argv) {
    wxInitializer init(argc, argv);
    if (!init.IsOk()) {
        std::fputs("vemoctl: cannot initialise the toolkit\n", stderr);
        return kExitDeviceError;
    }
    Console::InstallSignalHandlers();
    MarkRunningCopy();
    return RunCommandLine(argc, argv);
}
