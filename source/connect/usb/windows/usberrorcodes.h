#pragma once

#include <windows.h>

namespace Connection {

// The system's error code as a backend result code (connect/usberror.h),
// by the rows of usberrorcodes.cpp; a code without a row is carried as
// kUSBErrorSystem - code, so that it shows as the system's number.
int USBCodeFromWindowsError(DWORD error);

}  // namespace Connection
