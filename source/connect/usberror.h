#pragma once

namespace Connection {

// Result codes that cross the USB backend interface. Errors are negative and
// numbered as libusb numbers them (the simulator tunnel uses the same values),
// so "USB IO error, error code %d" shows the library's own code.
enum USBCode : int {
    kUSBSuccess = 0,
    kUSBPending = 1,           // the request was queued and completes later
    kUSBErrorIO = -1,
    kUSBErrorAccess = -3,      // permission missing or the device is held by another program
    kUSBErrorNoDevice = -4,    // unplugged, or gone into its bootloader
    kUSBErrorNotFound = -5,    // no device at that path
    kUSBErrorTimeout = -7,     // not accepted within the transfer's time-out
    kUSBErrorInterrupted = -10 // cancelled
};

// Turns a backend result code into the transport exception: returns for
// success (and for kUSBPending when pendingAllowed); a device that is gone
// throws "USB device disconnected", any other code "USB IO error, error code %d".
void ThrowOnUSBError(int code, bool pendingAllowed);

}  // namespace Connection
