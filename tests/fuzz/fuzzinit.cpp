// The toolkit set up once for a fuzzer run, without log output.
#include <wx/init.h>
#include <wx/log.h>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static wxInitializer init;
    wxLog::EnableLogging(false);
    return 0;
}
