/*
 * Runs the program's device search, then the session's connect, with a progress line for each
 * step. A failed search throws the search's own error text, or the no-answer text when the search
 * gave none.
 */
#include "devicelink.h"

#include <wx/translation.h>

#include "console.h"
#include "session/devicesession.h"
#include "session/searchvemoproc.h"
#include "util/wruntimeerror.h"

void OpenSession(DeviceSession& session, const CommSettings& settings, DeviceSession::Live live) {
    Console::Progress progress;
    progress.Say(_("Searching device..."));
    SearchVemoProc search(settings);
    if (!search.Run())
        throw wruntime_error(search.ErrorText().empty() ? NoDeviceAnsweredText(settings) : search.ErrorText());
    progress.Say(_("Connecting..."));
    session.Connect(settings, live);
}
