#include "connect/usb/windows/usberrorcodes.h"

#include "connect/usberror.h"

namespace Connection {

namespace {

// ERROR_NO_SUCH_DEVICE, which MinGW's winerror.h leaves out.
constexpr DWORD kErrorNoSuchDevice = 433;

struct ErrorRow {
    DWORD windowsError;
    int code;
};

// Read in both directions: a system error becomes the code of its row, and
// a code shows as the system error of its first row.
const ErrorRow kErrorRows[] = {
    {ERROR_SUCCESS, kUSBSuccess},
    {ERROR_IO_PENDING, kUSBPending},
    // Unplugged: the HID and WinUSB drivers say so in several ways, also
    // "the device does not recognise the command" (22) and "a device
    // attached to the system is not functioning" (31) while it goes.
    {ERROR_DEVICE_NOT_CONNECTED, kUSBErrorNoDevice},
    {ERROR_BAD_COMMAND, kUSBErrorNoDevice},
    {ERROR_GEN_FAILURE, kUSBErrorNoDevice},
    {kErrorNoSuchDevice, kUSBErrorNoDevice},
    // Held by another program: a HID device opened exclusively elsewhere
    // gives the sharing violation.
    {ERROR_ACCESS_DENIED, kUSBErrorAccess},
    {ERROR_SHARING_VIOLATION, kUSBErrorAccess},
    {ERROR_FILE_NOT_FOUND, kUSBErrorNotFound},
    {ERROR_PATH_NOT_FOUND, kUSBErrorNotFound},
    {ERROR_BUSY, kUSBErrorBusy},
    // A pipe's transfer time-out.
    {ERROR_SEM_TIMEOUT, kUSBErrorTimeout},
    {ERROR_OPERATION_ABORTED, kUSBErrorInterrupted},
    {ERROR_IO_DEVICE, kUSBErrorIO},
};

}  // namespace

int USBCodeFromWindowsError(DWORD error) {
    for (const ErrorRow& row : kErrorRows)
        if (row.windowsError == error)
            return row.code;
    return kUSBErrorSystem - static_cast<int>(error);
}

int USBErrorNumber(int code) {
    if (code <= kUSBErrorSystem)
        return kUSBErrorSystem - code;
    for (const ErrorRow& row : kErrorRows)
        if (row.code == code)
            return static_cast<int>(row.windowsError);
    return code;
}

}  // namespace Connection
