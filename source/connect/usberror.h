#pragma once

namespace Connection {

// Result codes that cross the USB backend interface. Errors are negative and
// numbered as libusb numbers them (the simulator tunnel uses the same values).
enum USBCode : int {
    kUSBSuccess = 0,
    kUSBPending = 1,           // the request was queued and completes later
    kUSBErrorIO = -1,
    kUSBErrorAccess = -3,      // permission missing or the device is held by another program
    kUSBErrorNoDevice = -4,    // unplugged, or gone into its bootloader
    kUSBErrorNotFound = -5,    // no device at that path
    kUSBErrorBusy = -6,        // a request of the same kind is still under way
    kUSBErrorTimeout = -7,     // not accepted within the transfer's time-out
    kUSBErrorInterrupted = -10,// cancelled
    // A system error that has no code of its own above, carried as
    // kUSBErrorSystem - its number, so it cannot be taken for one of them.
    kUSBErrorSystem = -100000
};

// The number "USB IO error, error code %d" shows for a code: the system's
// own error number (Linux: libusb's code; Windows: the code GetLastError
// gave, 121 for a transfer's time-out).
int USBErrorNumber(int code);

// Turns a backend result code into the transport exception: returns for
// success (and for kUSBPending when pendingAllowed); a device that is gone
// throws "USB device disconnected", any other code "USB IO error, error code
// %d" with its USBErrorNumber.
void ThrowOnUSBError(int code, bool pendingAllowed);

}  // namespace Connection
