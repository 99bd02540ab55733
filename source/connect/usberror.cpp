/*
 * Turns a backend result code into the transport exception and logs the message before throwing
 * it.
 */
#include "connect/usberror.h"

#include <wx/translation.h>

#include "connect/conn.h"
#include "util/log.h"

namespace Connection {

void ThrowOnUSBError(int code, bool pendingAllowed) {
    if (code == kUSBSuccess || (pendingAllowed && code == kUSBPending))
        return;
    if (code == kUSBErrorNoDevice) {
        VEMO_LOG("connect", "Connection::ThrowOnUSBError")("USB device disconnected");
        throw Exception(_("USB device disconnected"));
    }
    // A code carried as kUSBErrorSystem - 31 shows as 31, the system's own number, rather than as
    // the large negative code.
    const int number = USBErrorNumber(code);
    VEMO_LOG("connect", "Connection::ThrowOnUSBError")("USB IO error, error code %d", number);
    throw Exception(wxString::Format(_("USB IO error, error code %d"), number));
}

}  // namespace Connection
