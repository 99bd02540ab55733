// The toolkit set up once for a fuzzer run, with its log switched off: the
// parsers log what they refuse, and formatting millions of records would be
// most of the run.
#include <wx/init.h>
#include <wx/log.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static wxInitializer init;
    delete wxLog::SetActiveTarget(nullptr);
    wxLog::SetLogLevel(wxLOG_FatalError);
    wxLog::EnableLogging(false);
    return 0;
}
