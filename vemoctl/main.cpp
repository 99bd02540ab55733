// vemoctl: operate a Vemo device from the command line or a script.
#include <cstdio>
#include <wx/init.h>
#include <wx/log.h>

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
    const int code = RunCommandLine(argc, argv);
    // Records the device's thread made last wait for the main thread: they go
    // where the others went (nowhere, or standard error with --verbose), not
    // to the target the toolkit would make for them while it shuts down.
    wxLog::FlushActive();
    wxLog::DontCreateOnDemand();
    return code;
}
